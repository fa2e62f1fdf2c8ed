/*
 * Serves the /auth/v1 endpoints: sign-up, password and refresh-token grants, sign-out, account
 * changes and TOTP factors, plus direct calls that create a confirmed account or set a password by
 * address. mount ties most paths to a member through a wrapper that checks the gateway key and
 * turns a thrown AuthError into a JSON answer, so handlers refuse by throwing. Handlers that need
 * a caller start with requireSignedIn and then do their own work in a separate transaction.
 * Password hashing is kept outside the write transactions because it is slow. Where a refusal must
 * leave a stored change behind, the transaction returns an Outcome and the error is thrown only
 * after the commit.
 */
#include "auth/auth_service.h"

#include "auth/auth_error.h"
#include "auth/factor_guard.h"
#include "auth/fixed_metadata.h"
#include "auth/qr_svg.h"
#include "crypto/encoding.h"
#include "crypto/jwt.h"
#include "crypto/password.h"
#include "crypto/totp.h"
#include "db/database.h"
#include "http/gateway.h"
#include "http/http_util.h"
#include "settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <regex>

namespace quillora::backend {

namespace {

// In seconds, and applied only when the same user enrols again: nothing here removes an abandoned
// factor on a timer.
constexpr int unverifiedFactorLifetime = 300;
// Counts verified factors together with the unverified ones that are still within their lifetime,
// so an eleventh is refused.
constexpr std::size_t maxFactors = 10;
// Tells the official clients which error shape the answers have ({"code","message"} from this version on).
constexpr const char* apiVersionHeader = "X-Supabase-Api-Version";
constexpr const char* apiVersion = "2024-01-01";

QString q(const std::string& value)
{
    return QString::fromStdString(value);
}

// A missing key and a value that is not a string both read as an empty string, so handlers test
// for empty rather than for absent.
std::string field(const QJsonObject& body, const char* name)
{
    return body.value(QLatin1String(name)).toString().toStdString();
}

// Writes an auth error in the shape the API version header asks for.
void sendAuthError(const httplib::Request& request, httplib::Response& response, const AuthError& error)
{
    QJsonObject body;
    // Only the presence of the header counts, not the version it names. With it, "code" is the
    // textual error code; without it, "code" is the numeric status and the text moves to
    // "error_code".
    if (request.has_header(apiVersionHeader)) {
        body = {{QLatin1String("code"), q(error.code())}, {QLatin1String("message"), QString::fromUtf8(error.what())}};
    } else {
        body = {{QLatin1String("code"), error.status()}, {QLatin1String("error_code"), q(error.code())},
            {QLatin1String("msg"), QString::fromUtf8(error.what())}};
    }
    if (!error.weakReasons().empty()) {
        QJsonArray reasons;
        for (const auto& reason : error.weakReasons())
            reasons.append(q(reason));
        body.insert(QLatin1String("weak_password"), QJsonObject {{QLatin1String("reasons"), reasons}});
    }
    if (error.status() >= 500)
        body.insert(QLatin1String("error_id"), q(randomUuid()));
    // Drops whatever was set before the throw, including the version header the wrapper adds up
    // front. That header goes back only for clients that sent it, since it tells them which shape
    // to parse.
    response.headers.clear();
    if (request.has_header(apiVersionHeader))
        response.set_header(apiVersionHeader, apiVersion);
    response.set_header("x-sb-error-code", error.code());
    sendJson(response, error.status(), body);
}

bool validEmail(const std::string& email)
{
    static const std::regex pattern(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)");
    // The length is tested first, so the regex runs on at most 255 bytes.
    return email.size() <= 255 && std::regex_match(email, pattern);
}

// A password hash to compare against when the address is unknown, so both cases take as long.
const std::string& decoyHash(const PasswordCost& cost)
{
    // Built by the first call with that call's cost and then kept for the life of the process;
    // later calls get the same hash whatever cost they pass.
    static const std::string hash = hashPassword(randomBytes(16), cost);
    return hash;
}

} // namespace

// The stored rows behind a bearer token. Both come from one read, and session.userId equals
// user.id. It is a snapshot: the transaction that read it is over before the handler opens its
// own.
struct AuthService::Signed {
    UserRecord user;
    SessionRecord session;
};

// m_successors is built from m_accounts, so m_accounts has to be declared before it in the class.
// Accounts keeps references to the keys, the settings and the gateway's live sessions, so all of
// these must outlive the service.
AuthService::AuthService(Database& database, const Keys& keys, const Gateway& gateway, const Settings& settings)
    : m_database(database)
    , m_gateway(gateway)
    , m_settings(settings)
    , m_accounts(keys, settings, gateway.sessions())
    , m_successors(m_accounts, settings.refreshTokenReuseInterval)
{
}

// The registered handlers capture this, so the service must live as long as the server can still
// call them.
void AuthService::mount(httplib::Server& server)
{
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    // Wraps a handler with the key check, the version header and the error answer. A refused key
    // ends the request before the handler runs. Only AuthError is caught; other exceptions pass on
    // to the server.
    const auto guarded = [this](Handler handler) {
        // The handler is captured by copy because the returned lambda is called long after mount
        // has returned.
        return [this, handler](const httplib::Request& request, httplib::Response& response) {
            if (m_gateway.refuseWithoutKey(request, response))
                return;
            response.set_header(apiVersionHeader, apiVersion);
            try {
                handler(request, response);
            } catch (const AuthError& error) {
                sendAuthError(request, response, error);
            }
        };
    };
    // Turns a pointer to a member into a guarded handler, so each endpoint below needs only its
    // path and its method.
    const auto route = [this, guarded](void (AuthService::*member)(const httplib::Request&, httplib::Response&)) {
        return guarded([this, member](const httplib::Request& request, httplib::Response& response) {
            (this->*member)(request, response);
        });
    };
    server.Post("/auth/v1/signup", route(&AuthService::signUp));
    server.Post("/auth/v1/token", route(&AuthService::token));
    server.Post("/auth/v1/logout", route(&AuthService::signOut));
    server.Get("/auth/v1/user", route(&AuthService::getUser));
    server.Put("/auth/v1/user", route(&AuthService::updateUser));
    server.Post("/auth/v1/factors", route(&AuthService::enrol));
    // The factor id is a single path segment and reaches the handlers as matches[1].
    server.Post(R"(/auth/v1/factors/([^/]+)/challenge)", route(&AuthService::challenge));
    server.Post(R"(/auth/v1/factors/([^/]+)/verify)", route(&AuthService::verify));
    server.Delete(R"(/auth/v1/factors/([^/]+))", route(&AuthService::unenrol));
    // Raises no AuthError, so it is registered without the wrapper and repeats the key check and
    // the version header itself.
    server.Post("/auth/v1/recover", [this](const httplib::Request& request, httplib::Response& response) {
        // No mail leaves this machine: the answer is the same whether the address exists or not.
        if (m_gateway.refuseWithoutKey(request, response))
            return;
        response.set_header(apiVersionHeader, apiVersion);
        sendJson(response, 200, std::string("{}"));
    });
    server.Post("/auth/v1/verify", guarded([](const httplib::Request&, httplib::Response&) {
        // No one-time codes are mailed from this machine, so none can be valid.
        throw AuthError(403, "otp_expired", "Email link is invalid or has expired");
    }));
    // Answers without a key. mailer_autoconfirm tells clients whether sign-up returns a session at
    // once or only the user, which is the same setting signUp branches on.
    server.Get("/auth/v1/settings", [this](const httplib::Request&, httplib::Response& response) {
        sendJson(response, 200,
            QJsonObject {{QLatin1String("external"), QJsonObject {{QLatin1String("email"), true}}},
                {QLatin1String("disable_signup"), false},
                {QLatin1String("mailer_autoconfirm"), m_settings.autoConfirm}});
    });
    // Touches neither the database nor the settings, so it shows only that the server is
    // answering.
    server.Get("/auth/v1/health", [](const httplib::Request&, httplib::Response& response) {
        sendJson(response, 200, std::string(R"({"name":"quillora-backend","description":"auth"})"));
    });
}

// The size limit is checked before parsing, and a body of exactly the limit still passes. An empty
// body counts as an empty object, so its fields then read as empty.
QJsonObject AuthService::jsonBody(const httplib::Request& request) const
{
    if (std::int64_t(request.body.size()) > m_settings.jsonMaxBytes)
        throw AuthError(413, "request_too_large", "Request body too large");
    if (request.body.empty())
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(request.body), &error);
    // An array is valid JSON and parses without an error, so the root has to be tested for being
    // an object as well.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw AuthError(400, "bad_json", "Could not parse request body as JSON");
    return document.object();
}

// Searches only the given user's factors, so the id of someone else's factor gets the same 404 as
// an id that does not exist. It runs on the caller's connection, and a throw leaves the caller's
// transaction too.
FactorRecord AuthService::factorOf(Connection& connection, const std::string& userId, const std::string& factorId) const
{
    for (const auto& factor : m_accounts.factors(connection, userId)) {
        if (factor.id == factorId)
            return factor;
    }
    throw AuthError(404, "mfa_factor_not_found", "Factor not found");
}

// Opens a read of its own, unlike factorOf, which works on the connection it is given.
bool AuthService::hasVerifiedFactor(const std::string& userId) const
{
    const auto factors
        = m_database.read([&](Connection& connection) { return m_accounts.factors(connection, userId); });
    return std::any_of(
        factors.begin(), factors.end(), [](const FactorRecord& factor) { return factor.status == "verified"; });
}

void AuthService::checkPassword(const std::string& password) const
{
    // QString counts UTF-16 units, not bytes. With a minimum of 8, seven "é" are 14 bytes in UTF-8
    // but count as 7 and are refused, while an emoji outside the basic plane counts as 2.
    if (QString::fromStdString(password).size() < m_settings.minPasswordLength)
        throw AuthError(422, "weak_password",
            "Password should be at least " + std::to_string(m_settings.minPasswordLength) + " characters.", {"length"});
}

// Resolves the bearer token to stored rows, or throws. Any assurance level is accepted here;
// handlers that need a second factor compare session.aal themselves.
AuthService::Signed AuthService::requireSignedIn(const httplib::Request& request) const
{
    const Gateway::Bearer bearer = m_gateway.bearer(request, Gateway::Assurance::any);
    if (bearer.status == Gateway::TokenStatus::none)
        throw AuthError(401, "no_authorization", "This endpoint requires a Bearer token");
    if (bearer.status == Gateway::TokenStatus::ended)
        throw AuthError(403, "session_not_found", "Session from session_id claim in JWT does not exist");
    // Also catches a token that is valid but does not stand for a signed-in user. An expired token
    // differs from the rest only in its message.
    if (bearer.status != Gateway::TokenStatus::valid || !bearer.caller.signedIn())
        throw AuthError(403, "bad_jwt",
            bearer.status == Gateway::TokenStatus::expired
                ? "invalid JWT: unable to parse or verify signature, token has invalid claims: token is expired"
                : "invalid JWT: unable to parse or verify signature");
    // The token alone is not enough: its session must still be stored and belong to the user it
    // names, and that user must still exist.
    return m_database.read([&](Connection& connection) {
        auto session = m_accounts.session(connection, bearer.caller.sessionId);
        if (!session || session->userId != bearer.caller.uid)
            throw AuthError(403, "session_not_found", "Session from session_id claim in JWT does not exist");
        auto user = m_accounts.userById(connection, bearer.caller.uid);
        if (!user)
            throw AuthError(403, "user_not_found", "User from sub claim in JWT does not exist");
        return Signed {*user, *session};
    });
}

// Creates an account. With autoConfirm the answer is a session; without it, just the user, and
// passwordGrant refuses the account until its address is confirmed.
void AuthService::signUp(const httplib::Request& request, httplib::Response& response)
{
    const QJsonObject body = jsonBody(request);
    const std::string email = Accounts::normalisedEmail(field(body, "email"));
    const std::string password = field(body, "password");
    if (!validEmail(email))
        throw AuthError(400, "validation_failed", "Unable to validate email address: invalid format");
    if (password.empty())
        throw AuthError(422, "validation_failed", "Signup requires a valid password");
    checkPassword(password);
    const QJsonObject metadata = body.value(QLatin1String("data")).toObject();
    // Hashed before the address is looked up, so a taken address costs the same work as a free one
    // and the write transaction is not held open meanwhile.
    const std::string hash = hashPassword(password, m_settings.passwordCost);
    const QJsonObject answer = m_database.write([&](Connection& connection) -> QJsonObject {
        // With autoConfirm on, this branch is skipped and a taken address surfaces as the
        // user_already_exists error from createUser.
        if (!m_settings.autoConfirm && m_accounts.userByEmail(connection, email)) {
            // The address is taken: answer as for a new address, but with no identities and a made-up id.
            const std::string now = isoNow();
            return {{QLatin1String("id"), q(randomUuid())}, {QLatin1String("aud"), QLatin1String("authenticated")},
                {QLatin1String("role"), QLatin1String("authenticated")}, {QLatin1String("email"), q(email)},
                {QLatin1String("phone"), QLatin1String("")}, {QLatin1String("confirmation_sent_at"), q(now)},
                {QLatin1String("app_metadata"), QJsonObject {{QLatin1String("provider"), QLatin1String("email")}}},
                {QLatin1String("user_metadata"), QJsonObject()}, {QLatin1String("identities"), QJsonArray()},
                {QLatin1String("created_at"), q(now)}, {QLatin1String("updated_at"), q(now)},
                {QLatin1String("is_anonymous"), false}};
        }
        UserRecord user = m_accounts.createUser(connection, email, hash, metadata, m_settings.autoConfirm);
        if (!m_settings.autoConfirm)
            return m_accounts.userJson(connection, user);
        // Signing up with autoConfirm also signs the user in, so the time is stored before the
        // session is issued.
        user.lastSignInAt = isoNow();
        m_accounts.saveUser(connection, user);
        return m_accounts.issue(connection, user, m_accounts.createSession(connection, user.id, "password"));
    });
    sendJson(response, 200, answer);
}

// The grant type is a request parameter while the credentials are in the JSON body. The body is
// parsed first, so bad JSON is refused before an unknown or missing grant type.
void AuthService::token(const httplib::Request& request, httplib::Response& response)
{
    const std::string grant = request.get_param_value("grant_type");
    const QJsonObject body = jsonBody(request);
    if (grant == "password")
        passwordGrant(body, response);
    else if (grant == "refresh_token")
        refreshGrant(body, response);
    else
        throw AuthError(400, "validation_failed", "unsupported_grant_type");
}

void AuthService::passwordGrant(const QJsonObject& body, httplib::Response& response)
{
    const std::string email = field(body, "email");
    const std::string password = field(body, "password");
    const auto user
        = m_database.read([&](Connection& connection) { return m_accounts.userByEmail(connection, email); });
    // Runs for an unknown address too, against the decoy. Testing user first and returning early
    // would make unknown addresses answer faster.
    const bool matches = verifyPassword(user ? user->passwordHash : decoyHash(m_settings.passwordCost), password);
    if (!user || !matches)
        throw AuthError(400, "invalid_credentials", "Invalid login credentials");
    // Reached only once the password has matched, so the unconfirmed state is not told to someone
    // who merely knows the address.
    if (user->emailConfirmedAt.empty())
        throw AuthError(400, "email_not_confirmed", "Email not confirmed");
    // The account is read again inside the write: the earlier copy dates from before the slow
    // password check, and saving it could undo a change made in between.
    const QJsonObject session = m_database.write([&](Connection& connection) {
        UserRecord signedIn = *m_accounts.userById(connection, user->id);
        signedIn.lastSignInAt = isoNow();
        m_accounts.saveUser(connection, signedIn);
        return m_accounts.issue(connection, signedIn, m_accounts.createSession(connection, signedIn.id, "password"));
    });
    sendJson(response, 200, session);
}

// Trades a refresh token for a new one. If A is rotated into B, sending A again within the reuse
// interval returns B; sending it after that ends the session, and B with it.
void AuthService::refreshGrant(const QJsonObject& body, httplib::Response& response)
{
    const std::string token = field(body, "refresh_token");
    struct Outcome {
        std::optional<AuthError> refusal;
        QJsonObject session;
    };
    // The ending of a session whose used token came back must commit, so refusals are answered afterwards.
    const Outcome outcome = m_database.write([&](Connection& connection) -> Outcome {
        const auto [state, sessionId] = m_accounts.refreshToken(connection, token);
        const AuthError notFound(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
        if (state == Accounts::RefreshState::unknown)
            return {notFound, {}};
        if (state == Accounts::RefreshState::used) {
            // Soon after its rotation it is a retry, answered with the session it was rotated into; later it
            // was copied, and the whole session ends.
            if (const auto live = m_successors.liveSuccessor(connection, token)) {
                // The live successor is handed to issue, which then reuses it, so repeated retries
                // do not pile up further refresh tokens. If the user is gone, control falls
                // through and the session is deleted.
                const auto current = m_accounts.session(connection, sessionId);
                const auto user = m_accounts.userById(connection, current->userId);
                if (user)
                    return {std::nullopt, m_accounts.issue(connection, *user, *current, *live)};
            }
            m_accounts.deleteSession(connection, sessionId);
            return {AuthError(400, "refresh_token_already_used", "Invalid Refresh Token: Already Used"), {}};
        }
        // From here on the old token reads as used. Returning notFound below instead of throwing
        // keeps this revocation.
        m_accounts.revokeRefreshToken(connection, token);
        const auto current = m_accounts.session(connection, sessionId);
        const auto user = m_accounts.userById(connection, current->userId);
        if (!user)
            return {notFound, {}};
        m_accounts.saveSession(connection, *current);
        QJsonObject session = m_accounts.issue(connection, *user, *current);
        // Links the old token to its replacement; liveSuccessor looks for this link when the old
        // token comes back.
        m_successors.record(connection, token, field(session, "refresh_token"), sessionId);
        return {std::nullopt, session};
    });
    // By now the transaction has committed, so the throw only shapes the answer.
    if (outcome.refusal)
        throw *outcome.refusal;
    sendJson(response, 200, outcome.session);
}

void AuthService::signOut(const httplib::Request& request, httplib::Response& response)
{
    const Signed caller = requireSignedIn(request);
    // A request without a scope ends all of the user's sessions, not just the one that asked.
    const std::string scope = request.has_param("scope") ? request.get_param_value("scope") : "global";
    m_database.write([&](Connection& connection) {
        // The ids are collected first, so the query is not still stepping through the table while
        // its rows are deleted.
        Statement sessions = connection.prepare("SELECT id FROM auth_session WHERE user_id = ?1");
        sessions.bind(1, caller.user.id);
        std::vector<std::string> ids;
        while (sessions.step())
            ids.push_back(sessions.text(0));
        for (const auto& id : ids) {
            const bool current = id == caller.session.id;
            // With current session A and others B and C, "local" ends A, "others" ends B and C,
            // and "global" ends all three. Another value ends none and still gets 204.
            if ((scope == "local" && current) || scope == "global" || (scope == "others" && !current))
                m_accounts.deleteSession(connection, id);
        }
    });
    sendEmpty(response, 204);
}

void AuthService::getUser(const httplib::Request& request, httplib::Response& response)
{
    const Signed caller = requireSignedIn(request);
    sendJson(response, 200,
        m_database.read([&](Connection& connection) { return m_accounts.userJson(connection, caller.user); }));
}

// Changes are gathered on a copy and stored by a single write at the end, so a refusal at any step
// leaves the account as it was.
void AuthService::updateUser(const httplib::Request& request, httplib::Response& response)
{
    const Signed caller = requireSignedIn(request);
    const QJsonObject body = jsonBody(request);
    UserRecord user = caller.user;
    // With the password alone, an account that signs in in two steps keeps its password and its address.
    if ((body.contains(QLatin1String("password")) || body.contains(QLatin1String("email")))
        && caller.session.aal != "aal2" && hasVerifiedFactor(caller.user.id))
        throw AuthError(
            401, "insufficient_aal", "AAL2 session is required to update email or password when MFA is enabled.");
    // Tests for the key, not for a value: a password that is present but empty still goes through
    // the length check instead of being ignored.
    if (body.contains(QLatin1String("password"))) {
        const std::string password = field(body, "password");
        checkPassword(password);
        // The old password exists only as a hash, so sameness is found by verifying the new one
        // against it, before the hash is replaced.
        if (verifyPassword(user.passwordHash, password))
            throw AuthError(422, "same_password", "New password should be different from the old password.");
        user.passwordHash = hashPassword(password, m_settings.passwordCost);
    }
    if (body.contains(QLatin1String("email"))) {
        const std::string email = Accounts::normalisedEmail(field(body, "email"));
        if (!validEmail(email))
            throw AuthError(400, "validation_failed", "Unable to validate email address: invalid format");
        user.email = email;
    }
    // Merges at the top level: null removes a key, other values replace it, and keys not sent
    // stay. Stored {"a":1,"b":2} with {"a":null,"c":3} becomes {"b":2,"c":3}.
    if (body.value(QLatin1String("data")).isObject()) {
        const QJsonObject data = body.value(QLatin1String("data")).toObject();
        for (auto it = data.begin(); it != data.end(); ++it) {
            // Fixed keys are skipped silently, so a request can neither change nor remove them,
            // and its other keys still apply.
            if (fixedMetadataKey(it.key()))
                continue;
            if (it.value().isNull())
                user.userMetadata.remove(it.key());
            else
                user.userMetadata.insert(it.key(), it.value());
        }
    }
    user.updatedAt = isoNow();
    sendJson(response, 200, m_database.write([&](Connection& connection) {
        m_accounts.saveUser(connection, user);
        return m_accounts.userJson(connection, user);
    }));
}

// Stores a new TOTP factor as unverified and returns its secret as text, URI and QR code. The
// factor counts as a second step only after verify has accepted a code for it.
void AuthService::enrol(const httplib::Request& request, httplib::Response& response)
{
    const Signed caller = requireSignedIn(request);
    const QJsonObject body = jsonBody(request);
    const std::string type = field(body, "factor_type");
    if (type != "totp")
        throw AuthError(422, "mfa_factor_type_unsupported", "Factor type \"" + type + "\" is not supported");
    const std::string name = field(body, "friendly_name");
    const std::string issuer = body.contains(QLatin1String("issuer")) ? field(body, "issuer") : "Quillora";
    // 20 bytes are 160 bits, which base32 encodes as exactly 32 characters, so no padding is
    // needed.
    const std::string secret = randomBytes(20);
    const std::string secretText = base32Encode(secret);
    const QJsonObject answer = m_database.write([&](Connection& connection) {
        const std::int64_t now = unixNow();
        auto factors = m_accounts.factors(connection, caller.user.id);
        bool anyVerified = false;
        std::vector<FactorRecord> remaining;
        for (const auto& factor : factors) {
            anyVerified |= factor.status == "verified";
            // A factor created at 1000 is still kept at 1300, since 300 is not above the limit,
            // and is deleted at 1301. This sweep comes before the name and count checks so that
            // abandoned attempts block neither.
            if (factor.status != "verified" && now - factor.createdUnix > unverifiedFactorLifetime)
                m_accounts.deleteFactor(connection, factor.id);
            else
                remaining.push_back(factor);
        }
        // Otherwise a session that passed only the password could add a factor of its own and use
        // it to reach aal2.
        if (anyVerified && caller.session.aal != "aal2")
            throw AuthError(403, "insufficient_aal", "AAL2 required to enroll a new factor");
        // Pending factors hold their name as well. Unnamed factors may repeat.
        for (const auto& factor : remaining) {
            if (!name.empty() && factor.friendlyName == name)
                throw AuthError(422, "mfa_factor_name_conflict",
                    "A factor with the friendly name \"" + name + "\" for this user already exists");
        }
        if (remaining.size() >= maxFactors)
            throw AuthError(422, "too_many_enrolled_mfa_factors",
                "Maximum number of verified factors reached, unenroll to continue");
        const std::string iso = isoNow();
        // Filled by position, so the order must follow the fields of FactorRecord; the two equal
        // times are createdAt and updatedAt. The secret is stored sealed, and its plain text
        // appears only in this answer.
        const FactorRecord factor {
            randomUuid(), caller.user.id, name, "unverified", m_accounts.sealSecret(secret), iso, now, iso};
        m_accounts.saveFactor(connection, factor);
        // Issuer and address are encoded separately so that the colon between them stays literal
        // and their own characters cannot split the URI: "A&B" becomes "A%26B".
        const std::string encodedIssuer = QUrl::toPercentEncoding(q(issuer)).toStdString();
        const std::string uri = "otpauth://totp/" + encodedIssuer + ":"
            + QUrl::toPercentEncoding(q(caller.user.email)).toStdString() + "?secret=" + secretText
            + "&issuer=" + encodedIssuer;
        return QJsonObject {{QLatin1String("id"), q(factor.id)}, {QLatin1String("type"), QLatin1String("totp")},
            {QLatin1String("friendly_name"), q(name)},
            {QLatin1String("totp"),
                QJsonObject {{QLatin1String("qr_code"), q(qrCodeSvg(uri))}, {QLatin1String("secret"), q(secretText)},
                    {QLatin1String("uri"), q(uri)}}}};
    });
    sendJson(response, 200, answer);
}

void AuthService::challenge(const httplib::Request& request, httplib::Response& response)
{
    const Signed caller = requireSignedIn(request);
    const std::string factorId = request.matches[1];
    const QJsonObject answer = m_database.write([&](Connection& connection) {
        // Called for its throw alone: the factor must exist and belong to the caller before a
        // challenge is stored for it.
        factorOf(connection, caller.user.id, factorId);
        const std::string id = randomUuid();
        const std::int64_t now = unixNow();
        // The creation time is stored, not the expiry; verify works out the age from the lifetime
        // setting in force when the code arrives.
        connection.prepare("INSERT INTO auth_challenge (id, factor_id, created_unix) VALUES (?1, ?2, ?3)")
            .bindAll({id, factorId, now})
            .run();
        return QJsonObject {{QLatin1String("id"), q(id)}, {QLatin1String("type"), QLatin1String("totp")},
            {QLatin1String("expires_at"), double(now + m_settings.mfaChallengeLifetime)}};
    });
    sendJson(response, 200, answer);
}

// Completes an enrolment and also raises the session to aal2; both go through the same steps. On
// success the caller gets new tokens for the same session.
void AuthService::verify(const httplib::Request& request, httplib::Response& response)
{
    const Signed caller = requireSignedIn(request);
    const std::string factorId = request.matches[1];
    const QJsonObject body = jsonBody(request);
    const std::string challengeId = field(body, "challenge_id");
    const std::string code = field(body, "code");
    struct Outcome {
        std::optional<AuthError> refusal;
        QJsonObject session;
    };
    // A refusal that consumes the challenge must still commit, so it is answered after the transaction.
    const Outcome outcome = m_database.write([&](Connection& connection) -> Outcome {
        const FactorRecord factor = factorOf(connection, caller.user.id, factorId);
        // Matching the factor as well stops a challenge opened for one factor from being answered
        // with another.
        const auto created = connection.scalar(
            "SELECT created_unix FROM auth_challenge WHERE id = ?1 AND factor_id = ?2", {challengeId, factorId});
        if (!created)
            throw AuthError(404, "mfa_factor_not_found", "MFA factor with the provided challenge ID not found");
        const std::int64_t now = unixNow();
        // With a lifetime of 300, a challenge created at 1000 is still accepted at 1300, the
        // expires_at that was announced, and refused from 1301.
        if (now - std::get<std::int64_t>(*created) > m_settings.mfaChallengeLifetime) {
            connection.prepare("DELETE FROM auth_challenge WHERE id = ?1").bind(1, challengeId).run();
            return {AuthError(422, "mfa_challenge_expired",
                        "MFA challenge " + challengeId
                            + " has expired, verify against another challenge or create a new challenge."),
                {}};
        }
        using Kind = FactorGuard::Verdict::Kind;
        const FactorGuard::Verdict verdict = FactorGuard::check(
            connection, factorId, challengeId, m_accounts.openSecret(factor.sealedSecret), code, now);
        // The challenge is kept, so the client can use it again after the wait if it has not
        // expired by then.
        if (verdict.kind == Kind::waitFirst)
            return {AuthError(429, "over_request_rate_limit",
                        "Too many wrong codes: try again in " + std::to_string(verdict.waitSeconds) + " seconds"),
                {}};
        if (verdict.kind != Kind::accepted) {
            // A wrong code normally leaves the challenge open for another try; it is deleted only
            // when the guard declares it spent.
            if (verdict.kind == Kind::challengeSpent)
                connection.prepare("DELETE FROM auth_challenge WHERE id = ?1").bind(1, challengeId).run();
            return {AuthError(422, "mfa_verification_failed", "Invalid TOTP code entered"), {}};
        }
        // An accepted challenge is removed in the same transaction that raises the session, so it
        // cannot be answered twice.
        connection.prepare("DELETE FROM auth_challenge WHERE id = ?1").bind(1, challengeId).run();
        FactorRecord verified = factor;
        verified.status = "verified";
        verified.updatedAt = isoNow();
        m_accounts.saveFactor(connection, verified);
        // Must follow the save above: the factor just accepted now reads as verified and is kept,
        // while the user's unfinished enrolments are removed.
        for (const auto& other : m_accounts.factors(connection, caller.user.id)) {
            if (other.status != "verified")
                m_accounts.deleteFactor(connection, other.id);
        }
        // Ends the user's other sessions that never passed a second step; those already at aal2
        // stay signed in.
        Statement others
            = connection.prepare("SELECT id FROM auth_session WHERE user_id = ?1 AND id <> ?2 AND aal <> 'aal2'");
        others.bindAll({caller.user.id, caller.session.id});
        std::vector<std::string> stale;
        while (others.step())
            stale.push_back(others.text(0));
        for (const auto& id : stale)
            m_accounts.deleteSession(connection, id);
        // Must come before issue, which adds a fresh refresh token to this same session. In the
        // reverse order the new token would be revoked as well.
        connection.prepare("UPDATE auth_refresh_token SET revoked = 1 WHERE session_id = ?1")
            .bind(1, caller.session.id)
            .run();
        // factorId records which factor raised the session, so unenrol can find it later. The
        // newest method goes first: a password session ends up with totp, then password.
        SessionRecord session = caller.session;
        session.aal = "aal2";
        session.factorId = factorId;
        session.amr.prepend(
            QJsonObject {{QLatin1String("method"), QLatin1String("totp")}, {QLatin1String("timestamp"), double(now)}});
        m_accounts.saveSession(connection, session);
        return {std::nullopt, m_accounts.issue(connection, caller.user, session)};
    });
    if (outcome.refusal)
        throw *outcome.refusal;
    sendJson(response, 200, outcome.session);
}

// An unverified factor can be removed from any signed-in session, a verified one only at aal2, so
// the password alone cannot switch off the second step.
void AuthService::unenrol(const httplib::Request& request, httplib::Response& response)
{
    const Signed caller = requireSignedIn(request);
    const std::string factorId = request.matches[1];
    m_database.write([&](Connection& connection) {
        const FactorRecord factor = factorOf(connection, caller.user.id, factorId);
        if (factor.status == "verified" && caller.session.aal != "aal2")
            throw AuthError(422, "insufficient_aal", "AAL2 required to unenroll verified factor");
        m_accounts.deleteFactor(connection, factorId);
        // Sessions raised by this factor are not ended but lowered to aal1, as the proof they rest
        // on is gone.
        Statement users = connection.prepare("SELECT id FROM auth_session WHERE factor_id = ?1");
        users.bind(1, factorId);
        std::vector<std::string> sessions;
        while (users.step())
            sessions.push_back(users.text(0));
        for (const auto& id : sessions) {
            auto session = *m_accounts.session(connection, id);
            session.aal = "aal1";
            session.factorId.clear();
            QJsonArray amr;
            // Keeps the other sign-in methods in order: totp, password becomes password alone.
            for (const auto& entry : session.amr) {
                if (entry.toObject().value(QLatin1String("method")).toString() != QLatin1String("totp"))
                    amr.append(entry);
            }
            session.amr = amr;
            m_accounts.saveSession(connection, session);
        }
    });
    sendJson(response, 200, QJsonObject {{QLatin1String("id"), q(factorId)}});
}

// For callers inside the program: the account is confirmed whatever autoConfirm says, and the new
// id is returned. No wrapper is involved, so an AuthError for a bad address, a short password or a
// taken address reaches the caller.
std::string AuthService::createConfirmedUser(
    const std::string& email, const std::string& password, const QJsonObject& metadata)
{
    if (!validEmail(Accounts::normalisedEmail(email)))
        throw AuthError(400, "validation_failed", "Unable to validate email address: invalid format");
    checkPassword(password);
    const std::string hash = hashPassword(password, m_settings.passwordCost);
    return m_database.write(
        [&](Connection& connection) { return m_accounts.createUser(connection, email, hash, metadata, true).id; });
}

// Replaces the password without asking for the old one and returns false when no account has the
// address. The length check comes first, so a short password throws even for an unknown address.
bool AuthService::setPassword(const std::string& email, const std::string& password)
{
    checkPassword(password);
    const std::string hash = hashPassword(password, m_settings.passwordCost);
    return m_database.write([&](Connection& connection) {
        auto user = m_accounts.userByEmail(connection, email);
        if (!user)
            return false;
        user->passwordHash = hash;
        user->updatedAt = isoNow();
        m_accounts.saveUser(connection, *user);
        return true;
    });
}

} // namespace quillora::backend
