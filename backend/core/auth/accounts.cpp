/*
 * Stores users, sessions, refresh tokens and second factors in the auth tables, and builds the
 * JSON and signed tokens that a client receives. Each database method works on the Connection its
 * caller passes in, so the caller decides which steps belong together. A sign-in runs from a
 * UserRecord through createSession to issue, which adds a refresh token and an access token; a
 * later refresh starts at refreshToken, which finds the session again. Refresh tokens are stored
 * only as SHA-256 hashes. LiveSessions is told when a session is deleted or factors change.
 */
#include "auth/accounts.h"

#include "auth/live_sessions.h"

#include "auth/auth_error.h"
#include "crypto/encoding.h"
#include "crypto/jwt.h"
#include "db/database.h"
#include "http/http_util.h"
#include "keys.h"
#include "settings.h"

#include <QJsonDocument>

#include <sodium.h>

namespace quillora::backend {

namespace {

// Text that is not a JSON object, an empty one included, gives an empty object and no error.
QJsonObject parseObject(const std::string& text)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

std::string text(const QJsonObject& object)
{
    return toJsonText(object);
}

std::string text(const QJsonArray& array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact).toStdString();
}

QString q(const std::string& value)
{
    return QString::fromStdString(value);
}

// The records hold a missing time or id as an empty string, while the tables hold it as NULL; this
// is the step between the two.
SqlValue nullable(const std::string& value)
{
    return value.empty() ? SqlValue() : SqlValue(value);
}

// The order is tied to readUser, which reads by position: a column added or moved here must be
// added or moved there too.
const char* const userColumns = "id, email, password_hash, user_metadata, app_metadata, email_confirmed_at, "
                                "last_sign_in_at, created_at, updated_at";

// Fills UserRecord member by member from columns 0 to 8. All of them are read as text, so a
// shifted index would compile and put values in the wrong fields.
UserRecord readUser(const Statement& statement)
{
    return {statement.text(0), statement.text(1), statement.text(2), parseObject(statement.text(3)),
        parseObject(statement.text(4)), statement.text(5), statement.text(6), statement.text(7), statement.text(8)};
}

} // namespace

Accounts::Accounts(const Keys& keys, const Settings& settings, LiveSessions& sessions)
    : m_keys(keys)
    , m_settings(settings)
    , m_sessions(sessions)
{
}

std::string Accounts::normalisedEmail(const std::string& email)
{
    std::string out;
    const auto first = email.find_first_not_of(" \t\r\n");
    const auto last = email.find_last_not_of(" \t\r\n");
    if (first == std::string::npos)
        return out;
    // Only ASCII letters are lowered, independent of the locale, so the bytes of UTF-8 characters
    // pass unchanged.
    for (const char c : email.substr(first, last - first + 1))
        out.push_back(char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    return out;
}

std::optional<UserRecord> Accounts::userByEmail(Connection& connection, const std::string& email) const
{
    Statement statement = connection.prepare(std::string("SELECT ") + userColumns + " FROM auth_user WHERE email = ?1");
    statement.bind(1, normalisedEmail(email));
    if (!statement.step())
        return std::nullopt;
    return readUser(statement);
}

std::optional<UserRecord> Accounts::userById(Connection& connection, const std::string& id) const
{
    Statement statement = connection.prepare(std::string("SELECT ") + userColumns + " FROM auth_user WHERE id = ?1");
    statement.bind(1, id);
    if (!statement.step())
        return std::nullopt;
    return readUser(statement);
}

// Expects a password that is already hashed. The returned record holds the new id and the
// normalised address, so callers should go on with it and not with their own input.
UserRecord Accounts::createUser(Connection& connection, const std::string& email, const std::string& passwordHash,
    const QJsonObject& metadata, bool confirmed) const
{
    const std::string now = isoNow();
    // One time stamp serves creation, update and, if confirmed, the confirmation. An empty
    // confirmation time means the address is still unconfirmed.
    UserRecord user {randomUuid(), normalisedEmail(email), passwordHash, metadata,
        {{QLatin1String("provider"), QLatin1String("email")},
            {QLatin1String("providers"), QJsonArray {QLatin1String("email")}}},
        confirmed ? now : std::string(), {}, now, now};
    try {
        connection
            .prepare(
                "INSERT INTO auth_user (id, email, password_hash, user_metadata, app_metadata, email_confirmed_at, "
                "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
            .bindAll({user.id, user.email, user.passwordHash, text(user.userMetadata), text(user.appMetadata),
                nullable(user.emailConfirmedAt), user.createdAt, user.updatedAt})
            .run();
    } catch (const SqlError& error) {
        // The INSERT itself is the test for a taken address; there is no query beforehand. Any
        // constraint failure is reported this way, and accountFor in administration.cpp relies on
        // this code to tell an existing account from other errors.
        if (error.isConstraint())
            throw AuthError(422, "user_already_exists", "User already registered");
        throw;
    }
    return user;
}

// Writes the record as it stands: the caller sets updatedAt and must pass a changed address
// through normalisedEmail, or userByEmail will not find it. The creation time is not written, and
// an id without a row changes nothing.
void Accounts::saveUser(Connection& connection, const UserRecord& user) const
{
    try {
        connection
            .prepare("UPDATE auth_user SET email = ?2, password_hash = ?3, user_metadata = ?4, app_metadata = ?5, "
                     "email_confirmed_at = ?6, last_sign_in_at = ?7, updated_at = ?8 WHERE id = ?1")
            .bindAll({user.id, user.email, user.passwordHash, text(user.userMetadata), text(user.appMetadata),
                nullable(user.emailConfirmedAt), nullable(user.lastSignInAt), user.updatedAt})
            .run();
    } catch (const SqlError& error) {
        if (error.isConstraint())
            throw AuthError(422, "email_exists", "A user with this email address has already been registered");
        throw;
    }
}

// Takes the user's fields from the record but reads the factors from the database, so it needs a
// live connection. The password hash is left out.
QJsonObject Accounts::userJson(Connection& connection, const UserRecord& user) const
{
    QJsonObject json {{QLatin1String("id"), q(user.id)}, {QLatin1String("aud"), QLatin1String("authenticated")},
        {QLatin1String("role"), QLatin1String("authenticated")}, {QLatin1String("email"), q(user.email)},
        {QLatin1String("phone"), QLatin1String("")}, {QLatin1String("app_metadata"), user.appMetadata},
        {QLatin1String("user_metadata"), user.userMetadata}, {QLatin1String("created_at"), q(user.createdAt)},
        {QLatin1String("updated_at"), q(user.updatedAt)}, {QLatin1String("is_anonymous"), false}};
    // Times that are not set are omitted, not sent as empty strings, so a client can test for the
    // key. The confirmation time goes out under two names.
    if (!user.emailConfirmedAt.empty()) {
        json.insert(QLatin1String("email_confirmed_at"), q(user.emailConfirmedAt));
        json.insert(QLatin1String("confirmed_at"), q(user.emailConfirmedAt));
    }
    if (!user.lastSignInAt.empty())
        json.insert(QLatin1String("last_sign_in_at"), q(user.lastSignInAt));
    // No identity is read from a table: the single entry is built from the user, whose id serves
    // as identity id, user id and sub.
    QJsonObject identity {{QLatin1String("identity_id"), q(user.id)}, {QLatin1String("id"), q(user.id)},
        {QLatin1String("user_id"), q(user.id)},
        {QLatin1String("identity_data"),
            QJsonObject {{QLatin1String("email"), q(user.email)},
                {QLatin1String("email_verified"), !user.emailConfirmedAt.empty()},
                {QLatin1String("phone_verified"), false}, {QLatin1String("sub"), q(user.id)}}},
        {QLatin1String("provider"), QLatin1String("email")}, {QLatin1String("email"), q(user.email)},
        {QLatin1String("created_at"), q(user.createdAt)}, {QLatin1String("updated_at"), q(user.updatedAt)}};
    if (!user.lastSignInAt.empty())
        identity.insert(QLatin1String("last_sign_in_at"), q(user.lastSignInAt));
    json.insert(QLatin1String("identities"), QJsonArray {identity});
    QJsonArray factorList;
    for (const auto& factor : factors(connection, user.id)) {
        // The sealed secret is in the factor record but is not copied into the answer.
        factorList.append(QJsonObject {{QLatin1String("id"), q(factor.id)},
            {QLatin1String("friendly_name"), q(factor.friendlyName)},
            {QLatin1String("factor_type"), QLatin1String("totp")}, {QLatin1String("status"), q(factor.status)},
            {QLatin1String("created_at"), q(factor.createdAt)}, {QLatin1String("updated_at"), q(factor.updatedAt)}});
    }
    if (!factorList.isEmpty())
        json.insert(QLatin1String("factors"), factorList);
    return json;
}

// Opens a session whose aal and factor are those a fresh SessionRecord starts with; saveSession
// can change both later.
SessionRecord Accounts::createSession(
    Connection& connection, const std::string& userId, const std::string& method) const
{
    SessionRecord session;
    session.id = randomUuid();
    session.userId = userId;
    // The list starts with one entry, the method used and the time in Unix seconds, for example
    // method "password" at 1700000000. JSON numbers are doubles here, which hold whole seconds
    // exactly.
    session.amr = QJsonArray {
        QJsonObject {{QLatin1String("method"), q(method)}, {QLatin1String("timestamp"), double(unixNow())}}};
    session.createdAt = isoNow();
    connection
        .prepare(
            "INSERT INTO auth_session (id, user_id, aal, factor_id, amr, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .bindAll(
            {session.id, session.userId, session.aal, nullable(session.factorId), text(session.amr), session.createdAt})
        .run();
    return session;
}

std::optional<SessionRecord> Accounts::session(Connection& connection, const std::string& id) const
{
    Statement statement
        = connection.prepare("SELECT id, user_id, aal, factor_id, amr, created_at FROM auth_session WHERE id = ?1");
    statement.bind(1, id);
    if (!statement.step())
        return std::nullopt;
    // Columns go into the record by position, so the SELECT above must keep the record's member
    // order.
    return SessionRecord {statement.text(0), statement.text(1), statement.text(2), statement.text(3),
        QJsonDocument::fromJson(QByteArray::fromStdString(statement.text(4))).array(), statement.text(5)};
}

// Updates the level, factor and methods and stamps refreshed_at with the current time on each
// call. The owner and creation time are not written, so changes to them in the record are lost.
void Accounts::saveSession(Connection& connection, const SessionRecord& session) const
{
    connection.prepare("UPDATE auth_session SET aal = ?2, factor_id = ?3, amr = ?4, refreshed_at = ?5 WHERE id = ?1")
        .bindAll({session.id, session.aal, nullable(session.factorId), text(session.amr), isoNow()})
        .run();
}

// Rows that name the session go before the session itself, so none is left pointing at a missing
// one. LiveSessions is told last, on the same connection.
void Accounts::deleteSession(Connection& connection, const std::string& id) const
{
    connection.prepare("DELETE FROM auth_refresh_token WHERE session_id = ?1").bind(1, id).run();
    connection.prepare("DELETE FROM auth_refresh_successor WHERE session_id = ?1").bind(1, id).run();
    connection.prepare("DELETE FROM auth_session WHERE id = ?1").bind(1, id).run();
    m_sessions.ending(connection, id);
}

// The claims are a snapshot: changes to the user's metadata or the session's aal show only in
// tokens signed afterwards. The caller passes the time, so the expiry can match what it reports
// itself.
std::string Accounts::accessToken(const UserRecord& user, const SessionRecord& session, std::int64_t now) const
{
    return signJwt(
        {{QLatin1String("iss"), q(m_settings.baseUrl() + "/auth/v1")}, {QLatin1String("sub"), q(user.id)},
            {QLatin1String("aud"), QLatin1String("authenticated")},
            {QLatin1String("exp"), double(now + m_settings.tokenLifetime)}, {QLatin1String("iat"), double(now)},
            {QLatin1String("email"), q(user.email)}, {QLatin1String("phone"), QLatin1String("")},
            {QLatin1String("app_metadata"), user.appMetadata}, {QLatin1String("user_metadata"), user.userMetadata},
            {QLatin1String("role"), QLatin1String("authenticated")}, {QLatin1String("aal"), q(session.aal)},
            {QLatin1String("amr"), session.amr}, {QLatin1String("session_id"), q(session.id)},
            {QLatin1String("is_anonymous"), false}},
        m_keys.secret());
}

// Builds the full sign-in answer. With `existing` empty a new refresh token is made and stored;
// otherwise the given one is handed back with a new access token and no row is added.
QJsonObject Accounts::issue(
    Connection& connection, const UserRecord& user, const SessionRecord& session, const std::string& existing) const
{
    // 24 random bytes encode to exactly 32 base64url characters, as 24 * 8 / 6 = 32.
    const std::string refresh = existing.empty() ? base64UrlEncode(randomBytes(24)) : existing;
    if (existing.empty())
        connection
            .prepare(
                "INSERT INTO auth_refresh_token (token_hash, session_id, revoked, created_at) VALUES (?1, ?2, 0, ?3)")
            .bindAll({hexEncode(sha256(refresh)), session.id, isoNow()})
            .run();
    // Read once for both uses: with now at 1000 and a lifetime of 3600, the exp claim and
    // expires_at are both 4600.
    const std::int64_t now = unixNow();
    return {{QLatin1String("access_token"), q(accessToken(user, session, now))},
        {QLatin1String("token_type"), QLatin1String("bearer")}, {QLatin1String("expires_in"), m_settings.tokenLifetime},
        {QLatin1String("expires_at"), double(now + m_settings.tokenLifetime)},
        {QLatin1String("refresh_token"), q(refresh)}, {QLatin1String("user"), userJson(connection, user)}};
}

// Hashes the token as issue does and looks the hash up. Because of the join, a token whose session
// row is gone counts as unknown.
std::pair<Accounts::RefreshState, std::string> Accounts::refreshToken(
    Connection& connection, const std::string& token) const
{
    Statement statement = connection.prepare(
        "SELECT t.session_id, t.revoked FROM auth_refresh_token t JOIN auth_session s ON s.id = t.session_id "
        "WHERE t.token_hash = ?1");
    statement.bind(1, hexEncode(sha256(token)));
    if (!statement.step())
        return {RefreshState::unknown, {}};
    // A used token still yields its session id, so the caller can act on the session and not just
    // turn the token away.
    return {statement.integer(1) ? RefreshState::used : RefreshState::valid, statement.text(0)};
}

// Marks the row and does not delete it, which lets refreshToken tell a used token from one never
// issued. A token without a row changes nothing.
void Accounts::revokeRefreshToken(Connection& connection, const std::string& token) const
{
    connection.prepare("UPDATE auth_refresh_token SET revoked = 1 WHERE token_hash = ?1")
        .bind(1, hexEncode(sha256(token)))
        .run();
}

std::vector<FactorRecord> Accounts::factors(Connection& connection, const std::string& userId) const
{
    // Oldest first; created_unix counts in seconds, so rowid settles the order of factors made
    // within the same second.
    Statement statement = connection.prepare(
        "SELECT id, user_id, friendly_name, status, secret, created_at, created_unix, updated_at FROM auth_factor "
        "WHERE user_id = ?1 ORDER BY created_unix, rowid");
    statement.bind(1, userId);
    std::vector<FactorRecord> out;
    while (statement.step())
        out.push_back({statement.text(0), statement.text(1), statement.text(2), statement.text(3), statement.text(4),
            statement.text(5), statement.integer(6), statement.text(7)});
    return out;
}

// Inserts a new factor or updates the one with this id. On an update only the name, status and
// update time change; the secret, owner and creation times stay as first stored. LiveSessions is
// told before the write, as in deleteFactor.
void Accounts::saveFactor(Connection& connection, const FactorRecord& factor) const
{
    m_sessions.factorsChanging(connection);
    connection
        .prepare(
            "INSERT INTO auth_factor (id, user_id, friendly_name, factor_type, status, secret, created_at, "
            "created_unix, updated_at) VALUES (?1, ?2, ?3, 'totp', ?4, ?5, ?6, ?7, ?8) ON CONFLICT (id) DO UPDATE "
            "SET friendly_name = excluded.friendly_name, status = excluded.status, updated_at = excluded.updated_at")
        .bindAll({factor.id, factor.userId, factor.friendlyName, factor.status, factor.sealedSecret, factor.createdAt,
            factor.createdUnix, factor.updatedAt})
        .run();
}

void Accounts::deleteFactor(Connection& connection, const std::string& id) const
{
    m_sessions.factorsChanging(connection);
    // Challenges refer to the factor by id and so go first.
    connection.prepare("DELETE FROM auth_challenge WHERE factor_id = ?1").bind(1, id).run();
    connection.prepare("DELETE FROM auth_factor WHERE id = ?1").bind(1, id).run();
}

// Encrypts with libsodium's secretbox and puts the nonce in front, since openSecret needs it. A
// 20-byte secret grows by a 16-byte tag and a 24-byte nonce to 60 bytes, or 80 base64url
// characters.
std::string Accounts::sealSecret(const std::string& secret) const
{
    // openSecret derives its key from the same label; changing it in either place would leave
    // stored secrets unreadable.
    const std::string key = m_keys.derived("totp-secret");
    // A fresh nonce each time, which secretbox requires under one key; sealing the same secret
    // twice therefore gives different texts.
    const std::string nonce = randomBytes(crypto_secretbox_NONCEBYTES);
    std::string sealed(secret.size() + crypto_secretbox_MACBYTES, '\0');
    crypto_secretbox_easy(reinterpret_cast<unsigned char*>(sealed.data()),
        reinterpret_cast<const unsigned char*>(secret.data()), secret.size(),
        reinterpret_cast<const unsigned char*>(nonce.data()), reinterpret_cast<const unsigned char*>(key.data()));
    return base64UrlEncode(nonce + sealed);
}

// Reverses sealSecret. Text that does not decode, is too short or fails authentication gives an
// empty string, so callers must treat empty as a failure and not as a usable secret.
std::string Accounts::openSecret(const std::string& sealedText) const
{
    const std::string key = m_keys.derived("totp-secret");
    const auto sealed = base64UrlDecode(sealedText);
    // At least 24 + 16 = 40 bytes are needed; with fewer, the size subtraction below would wrap
    // round to a huge length.
    if (!sealed || sealed->size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return {};
    const std::string nonce = sealed->substr(0, crypto_secretbox_NONCEBYTES);
    const std::string box = sealed->substr(crypto_secretbox_NONCEBYTES);
    std::string secret(box.size() - crypto_secretbox_MACBYTES, '\0');
    // A nonzero result means the tag did not match, because of another key or altered bytes, and
    // nothing from the buffer is returned.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(secret.data()),
            reinterpret_cast<const unsigned char*>(box.data()), box.size(),
            reinterpret_cast<const unsigned char*>(nonce.data()), reinterpret_cast<const unsigned char*>(key.data()))
        != 0)
        return {};
    return secret;
}

} // namespace quillora::backend
