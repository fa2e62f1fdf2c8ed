#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace quillora::session {

// A second sign-in factor of the user (an authenticator app).
struct Factor {
    QString id;
    QString friendlyName;
    QString factorType; // "totp"
    QString status; // "verified" or "unverified"
    QDateTime createdAt;
    QDateTime updatedAt;

    bool isVerified() const { return status == QLatin1String("verified"); }
    static Factor fromJson(const QJsonObject& json);
    bool operator==(const Factor&) const = default;
};

// The auth service's user. `json` keeps the whole answer, for fields without an accessor.
struct User {
    QString id;
    std::optional<QString> email;
    QString phone;
    QString role;
    QJsonObject userMetadata;
    QJsonObject appMetadata;
    // Absent when the answer carried none; empty for a sign-up whose address already has an account.
    std::optional<QJsonArray> identities;
    QList<Factor> factors;
    QJsonObject json;

    static User fromJson(const QJsonObject& json);
    bool operator==(const User& other) const { return json == other.json; }
};

// A signed-in session: the tokens and the user they belong to.
struct Session {
    QString accessToken;
    QString tokenType = QStringLiteral("bearer");
    QString refreshToken;
    qint64 expiresIn = 0;
    qint64 expiresAt = 0; // seconds since the epoch, read from the access token when it says
    User user;

    // The access token's payload (claims); empty when it cannot be read.
    QJsonObject claims() const;
    // "aal1" or "aal2", from the token.
    QString assuranceLevel() const;
    bool expiresWithin(qint64 seconds, qint64 now) const { return expiresAt - now < seconds; }

    // The session answer of the auth service; none when it carries no access token.
    static std::optional<Session> fromJson(const QJsonObject& json, qint64 now);
    QJsonObject toJson() const;
    bool operator==(const Session&) const = default;
};

// What sign-up, sign-in and verification answer: a session when signed in, and the user.
struct AuthResponse {
    std::optional<Session> session;
    std::optional<User> user;
};

// The events of the auth client, in this order.
enum class AuthChangeEvent {
    initialSession,
    passwordRecovery,
    signedIn,
    signedOut,
    tokenRefreshed,
    userUpdated,
    userDeleted,
    mfaChallengeVerified,
};

QString toString(AuthChangeEvent event);

// One event of the auth stream with the session current after it (none once signed out).
struct AuthState {
    AuthChangeEvent event = AuthChangeEvent::initialSession;
    std::optional<Session> session;
};

// Changes to the signed-in user; unset members are left alone.
struct UserAttributes {
    std::optional<QString> email;
    std::optional<QString> password;
    std::optional<QString> nonce; // from a reauthentication, where the project asks for one
    std::optional<QString> currentPassword; // the other way such projects accept
    std::optional<QJsonObject> data; // merged into the user's metadata

    QJsonObject toJson() const;
};

// Kinds of one-time codes the auth service sends.
enum class OtpType { signup, invite, magiclink, recovery, emailChange, email };

QString toString(OtpType type);

// A factor just enrolled: the secret to show (as a QR code or text) until it is verified.
struct EnrolledFactor {
    QString id;
    QString type;
    QString friendlyName;
    QString qrCode; // an SVG image
    QString secret; // base32
    QString uri; // otpauth://totp/...

    static EnrolledFactor fromJson(const QJsonObject& json);
};

struct FactorChallenge {
    QString id;
    QString type;
    qint64 expiresAt = 0;
};

struct FactorList {
    QList<Factor> all;
    QList<Factor> totp; // the verified authenticator factors
};

// Current assurance level of the session, and the level it could reach with the factors it has.
struct AssuranceLevel {
    QString current;
    QString next;
};

// Decodes the payload of a JSON Web Token without checking its signature (the server does that).
QJsonObject jwtPayload(const QString& token);

} // namespace quillora::session
