/*
 * Turns the auth service's JSON into users, factors and sessions, and sessions and user changes
 * back into JSON. Missing fields become empty values instead of errors; only a session without an
 * access token is refused. Session::toJson() writes the keys that Session::fromJson() reads, so a
 * saved session can be restored.
 */
#include "core/session/auth_types.h"

#include <QJsonDocument>

using namespace Qt::Literals::StringLiterals;

namespace quillora::session {
namespace {

// A missing or malformed value gives an invalid QDateTime.
QDateTime timestamp(const QJsonValue& value)
{
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
}

// JSON numbers are doubles: a fraction is cut off, and a missing value gives 0.
qint64 seconds(const QJsonValue& value)
{
    return static_cast<qint64>(value.toDouble());
}

} // namespace

Factor Factor::fromJson(const QJsonObject& json)
{
    return {json.value(u"id"_s).toString(), json.value(u"friendly_name"_s).toString(),
        json.value(u"factor_type"_s).toString(), json.value(u"status"_s).toString(),
        timestamp(json.value(u"created_at"_s)), timestamp(json.value(u"updated_at"_s))};
}

User User::fromJson(const QJsonObject& json)
{
    User user;
    user.id = json.value(u"id"_s).toString();
    // A missing or null address leaves the field at its default rather than storing an empty text.
    if (json.value(u"email"_s).isString())
        user.email = json.value(u"email"_s).toString();
    user.phone = json.value(u"phone"_s).toString();
    user.role = json.value(u"role"_s).toString();
    user.userMetadata = json.value(u"user_metadata"_s).toObject();
    user.appMetadata = json.value(u"app_metadata"_s).toObject();
    if (json.value(u"identities"_s).isArray())
        user.identities = json.value(u"identities"_s).toArray();
    for (const QJsonValue& factor : json.value(u"factors"_s).toArray())
        user.factors.append(Factor::fromJson(factor.toObject()));
    // The whole object is kept because Session::toJson() writes it back, so fields not read here
    // survive saving.
    user.json = json;
    return user;
}

// Decodes the middle of the three dot-separated parts. A wrong number of parts, bad Base64 or
// content that is no JSON object gives an empty object.
QJsonObject jwtPayload(const QString& token)
{
    const QStringList parts = token.split(u'.');
    if (parts.size() != 3)
        return {};
    const auto decoded = QByteArray::fromBase64Encoding(
        parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    return QJsonDocument::fromJson(*decoded).object();
}

QJsonObject Session::claims() const
{
    return jwtPayload(accessToken);
}

QString Session::assuranceLevel() const
{
    return claims().value(u"aal"_s).toString();
}

std::optional<Session> Session::fromJson(const QJsonObject& json, qint64 now)
{
    Session session;
    session.accessToken = json.value(u"access_token"_s).toString();
    if (session.accessToken.isEmpty())
        return std::nullopt;
    session.tokenType = json.value(u"token_type"_s).toString(u"bearer"_s);
    session.refreshToken = json.value(u"refresh_token"_s).toString();
    session.expiresIn = seconds(json.value(u"expires_in"_s));
    // The token's own "exp" wins, then "expires_at", and last now plus the lifetime: 5000 + 3600 =
    // 8600. The sum comes last because a restored session would otherwise seem freshly issued.
    const qint64 tokenExpiry = seconds(session.claims().value(u"exp"_s));
    if (tokenExpiry > 0)
        session.expiresAt = tokenExpiry;
    else if (json.contains(u"expires_at"_s))
        session.expiresAt = seconds(json.value(u"expires_at"_s));
    else
        session.expiresAt = now + session.expiresIn;
    session.user = User::fromJson(json.value(u"user"_s).toObject());
    return session;
}

QJsonObject Session::toJson() const
{
    return {{u"access_token"_s, accessToken}, {u"token_type"_s, tokenType}, {u"expires_in"_s, expiresIn},
        {u"expires_at"_s, expiresAt}, {u"refresh_token"_s, refreshToken}, {u"user"_s, user.json}};
}

// Indexed by the enum value, so a new event needs its name at the same position.
QString toString(AuthChangeEvent event)
{
    static const QString names[] = {u"initialSession"_s, u"passwordRecovery"_s, u"signedIn"_s, u"signedOut"_s,
        u"tokenRefreshed"_s, u"userUpdated"_s, u"userDeleted"_s, u"mfaChallengeVerified"_s};
    return names[int(event)];
}

// Only the fields that are set go into the request; one set to an empty text is still sent.
QJsonObject UserAttributes::toJson() const
{
    QJsonObject json;
    if (email)
        json.insert(u"email"_s, *email);
    if (password)
        json.insert(u"password"_s, *password);
    if (nonce)
        json.insert(u"nonce"_s, *nonce);
    if (currentPassword)
        json.insert(u"current_password"_s, *currentPassword);
    if (data)
        json.insert(u"data"_s, *data);
    return json;
}

// These names are sent as "type" by the verify calls, and their order must follow the enum.
QString toString(OtpType type)
{
    static const QString names[]
        = {u"signup"_s, u"invite"_s, u"magiclink"_s, u"recovery"_s, u"email_change"_s, u"email"_s};
    return names[int(type)];
}

// The QR code, secret and URI are nested under "totp"; without that object they stay empty.
EnrolledFactor EnrolledFactor::fromJson(const QJsonObject& json)
{
    const QJsonObject totp = json.value(u"totp"_s).toObject();
    return {json.value(u"id"_s).toString(), json.value(u"type"_s).toString(), json.value(u"friendly_name"_s).toString(),
        totp.value(u"qr_code"_s).toString(), totp.value(u"secret"_s).toString(), totp.value(u"uri"_s).toString()};
}

} // namespace quillora::session
