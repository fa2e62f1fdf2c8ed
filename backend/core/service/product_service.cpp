/*
 * Serves the product's own HTTP calls: sign-up, login lookup, password reset, staff creation and
 * the linking of parents. mount wraps each handler so that a thrown ServiceError becomes the
 * response. Handlers for signed-in users start with signedInUser; the open ones that take a body
 * spend rate allowances before they look anything up. Most work then runs in one database
 * transaction. Where a refusal must still leave its count behind, the transaction returns the
 * refusal as a value and the handler throws it after the commit.
 */
#include "service/product_service.h"

#include "auth/auth_service.h"
#include "crypto/jwt.h"
#include "crypto/password.h"
#include "db/database.h"
#include "http/gateway.h"
#include "http/http_util.h"
#include "keys.h"
#include "policy/account_ownership.h"
#include "policy/policy.h"
#include "policy/service_rights.h"
#include "service/login_lookup.h"
#include "service/parent_links.h"
#include "service/registration.h"
#include "service/service_error.h"
#include "service/sign_up.h"
#include "service/staff_creation.h"
#include "settings.h"

#include <algorithm>
#include <functional>
#include <set>

namespace quillora::backend {

namespace {

using Handler = void (ProductService::*)(const httplib::Request&, httplib::Response&);

// A setting left empty is sent as JSON null, so the client can tell "not set" from a text.
QJsonValue textOrNull(const std::string& value)
{
    return value.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(QString::fromStdString(value));
}

using rights::rolesIn;

// No row, a NULL and a value that is not text all come back as nullopt, so resetRequest needs one
// test for "no account".
std::optional<std::string> textValue(const std::optional<SqlValue>& value)
{
    if (value && std::holds_alternative<std::string>(*value))
        return std::get<std::string>(*value);
    return std::nullopt;
}

} // namespace

// All the limits share the window openRateWindow and differ in their rate. The claim rate is used
// twice: m_claimsByIdentifier is spent by limitClaim before a claim starts, while m_claimTries is
// handed to the claim functions themselves.
ProductService::ProductService(
    Database& database, AuthService& auth, const Keys& keys, const Gateway& gateway, const Settings& settings)
    : m_database(database)
    , m_auth(auth)
    , m_gateway(gateway)
    , m_settings(settings)
    , m_resetCodes(keys)
    , m_byAddress("address", settings.openRatePerAddress, settings.openRateWindow, keys.derived("rate-limits"))
    , m_byIdentifier("identifier", settings.openRatePerIdentifier, settings.openRateWindow, keys.derived("rate-limits"))
    , m_claimsByIdentifier(
          "claim", settings.claimRatePerIdentifier, settings.openRateWindow, keys.derived("rate-limits"))
    , m_claimTries(settings.claimRatePerIdentifier, settings.openRateWindow)
    , m_linksBySchool("link-school", settings.linkRatePerSchool, settings.openRateWindow, keys.derived("rate-limits"))
    , m_linksByCaller("link-caller", settings.linkRatePerCaller, settings.openRateWindow, keys.derived("rate-limits"))
{
}

void ProductService::mount(httplib::Server& server)
{
    // The returned handler keeps `this` and the member pointer, so the service must outlive the
    // server's use of its routes. Exceptions other than ServiceError pass through to the server.
    const auto route = [this](Handler member) {
        return [this, member](const httplib::Request& request, httplib::Response& response) {
            try {
                (this->*member)(request, response);
            } catch (const ServiceError& error) {
                sendServiceError(response, error);
            }
        };
    };
    server.Get("/app/version", route(&ProductService::version));
    server.Post("/registration/complete", route(&ProductService::completeRegistration));
    server.Post("/auth/resolve-login", route(&ProductService::resolveLogin));
    server.Post("/auth/reset-request", route(&ProductService::resetRequest));
    server.Post("/auth/reset-complete", route(&ProductService::resetComplete));
    server.Post("/staff/signup", route(&ProductService::staffSignUp));
    server.Post("/student/signup", route(&ProductService::studentSignUp));
    server.Post("/school/signup", route(&ProductService::schoolSignUp));
    server.Post("/parent/phone-available", route(&ProductService::parentPhoneAvailable));
    server.Post("/staff/create", route(&ProductService::createStaff));
    server.Post("/students/link-parents", route(&ProductService::linkParents));
    server.Post("/schools/verify", route(&ProductService::verifySchool));
    server.Post("/schools/reject", route(&ProductService::rejectSchool));
    server.Post("/schools/revoke", route(&ProductService::revokeSchool));
    server.Post("/platform/delete", route(&ProductService::deletePermanently));
}

void ProductService::version(const httplib::Request&, httplib::Response& response)
{
    // Keeps caches from storing the answer, so a changed minimum version is seen at the next call.
    response.set_header("Cache-Control", "no-store");
    sendJson(response, 200,
        QJsonObject {{QLatin1String("latest"), textOrNull(m_settings.latestVersion)},
            {QLatin1String("minimum_supported"), textOrNull(m_settings.minimumSupportedVersion)},
            {QLatin1String("download_url"), textOrNull(m_settings.downloadUrl)}});
}

// Turns the request's bearer token into the user's current record, or throws. The token's status
// is judged first, without the database; then the session and the user must both still exist.
UserRecord ProductService::signedInUser(const httplib::Request& request) const
{
    const Gateway::Bearer bearer = m_gateway.bearer(request);
    if (bearer.status == Gateway::TokenStatus::none)
        throw ServiceError(401, "not_signed_in");
    // Answered with a 403 of its own, before the general test below would turn it into 401
    // invalid_token.
    if (bearer.status == Gateway::TokenStatus::secondStepMissing)
        throw ServiceError(403, "insufficient_aal");
    if (bearer.status != Gateway::TokenStatus::valid || !bearer.caller.signedIn())
        throw ServiceError(401, "invalid_token");
    return m_database.read([&](Connection& connection) {
        const Accounts& accounts = m_auth.accounts();
        const auto session = accounts.session(connection, bearer.caller.sessionId);
        auto user = accounts.userById(connection, bearer.caller.uid);
        // A token that still verifies is refused once its session row is gone, which is how
        // deleting the sessions in resetComplete signs a user out. The session must also belong to
        // the user whom the token names.
        if (!session || session->userId != bearer.caller.uid || !user)
            throw ServiceError(401, "invalid_token");
        return *user;
    });
}

// Lists what one open call costs without spending it: one allowance for the remote address and, if
// the identifier yields a key, one for that. The endpoint in front of the key gives each endpoint
// its own count, so "resolve-login|" tries do not use up "reset-complete|" ones.
std::vector<ProductService::Allowance> ProductService::openCallAllowances(
    const std::string& endpoint, const httplib::Request& request, const std::string& identifier) const
{
    std::vector<Allowance> allowances {{&m_byAddress, endpoint + "|" + request.remote_addr}};
    if (const std::string key = identifierKey(identifier); !key.empty())
        allowances.push_back({&m_byIdentifier, endpoint + "|" + key});
    return allowances;
}

// Acquires the allowances in order and stops at the first that answers with a wait. If the address
// passes with 0 and the identifier answers 30, the call fails with 429 and a wait of 30.
void ProductService::spend(const std::vector<Allowance>& allowances)
{
    const std::int64_t now = unixNow();
    const int wait = m_database.write([&](Connection& connection) {
        // The wait is returned, not thrown, so the transaction commits and the allowances acquired
        // before the refusal stay spent.
        for (const auto& [limiter, key] : allowances) {
            if (const int left = limiter->acquire(connection, key, now); left > 0)
                return left;
        }
        return 0;
    });
    if (wait > 0)
        throw ServiceError(429, "rate_limited", wait);
}

void ProductService::limitOpenCall(
    const std::string& endpoint, const httplib::Request& request, const std::string& identifier)
{
    spend(openCallAllowances(endpoint, request, identifier));
}

// Claiming a record by its code costs one allowance more than other open calls: the same key is
// also counted against the claim rate. It comes last, so a call already stopped by the address or
// identifier limit does not touch it.
void ProductService::limitClaim(const std::string& endpoint, const httplib::Request& request, const std::string& code)
{
    std::vector<Allowance> allowances = openCallAllowances(endpoint, request, code);
    if (const std::string key = identifierKey(code); !key.empty())
        allowances.push_back({&m_claimsByIdentifier, endpoint + "|" + key});
    spend(allowances);
}

// The account comes from the session and nothing is read from the body, so callers can complete
// only their own registration.
void ProductService::completeRegistration(const httplib::Request& request, httplib::Response& response)
{
    const UserRecord user = signedInUser(request);
    const QJsonObject answer = m_database.write(
        [&](Connection& connection) { return backend::completeRegistration(connection, m_auth.accounts(), user.id); });
    sendJson(response, 200, answer);
}

void ProductService::resolveLogin(const httplib::Request& request, httplib::Response& response)
{
    const QJsonObject body = serviceBody(request, m_settings.jsonMaxBytes);
    const std::string identifier = textMember(body, "identifier");
    // Spent before the lookup, so identifiers that match nothing use up the allowance as well.
    limitOpenCall("resolve-login", request, identifier);
    const auto account
        = m_database.read([&](Connection& connection) { return findLoginAccount(connection, identifier); });
    // One answer for every miss: it does not say whether the code, the phone or the account was missing.
    if (!account)
        throw ServiceError(404, "not_found");
    sendJson(response, 200, QJsonObject {{QLatin1String("email"), QString::fromStdString(account->email)}});
}

// Issues a reset code for a staff member or pupil of a school, at the request of someone who holds
// the right there. The checks and the issue share one write transaction, so the roles judged are
// those in force when the code is made.
void ProductService::resetRequest(const httplib::Request& request, httplib::Response& response)
{
    const UserRecord caller = signedInUser(request);
    const QJsonObject body = serviceBody(request, m_settings.jsonMaxBytes);
    const std::string schoolId = textMember(body, "school_id");
    const std::string personId = textMember(body, "person_id");
    const std::string studentId = textMember(body, "student_id");
    // The two empty() results are equal when both ids are given or both are missing, so exactly
    // one of person and student gets through.
    if (schoolId.empty() || personId.empty() == studentId.empty())
        throw ServiceError(400, "bad_request");
    const ResetCodes::Issued issued = m_database.write([&](Connection& connection) {
        const std::set<std::string> callerRoles = rolesIn(connection, caller.id, schoolId);
        if (!rights::issuesResetCodes(callerRoles))
            throw ServiceError(403, "forbidden");
        std::optional<SqlValue> target;
        if (!personId.empty()) {
            // The query below looks the person up by id alone, so this check is what ties them to
            // the school; for a pupil the query itself names the school.
            if (!staffPersonOf(connection, personId, schoolId))
                throw ServiceError(403, "forbidden");
            target = connection.scalar("SELECT auth_user_id FROM person WHERE id = ?1", {personId});
        } else {
            target = connection.scalar(
                "SELECT auth_user_id FROM student WHERE id = ?1 AND school_id = ?2", {studentId, schoolId});
            if (!target)
                throw ServiceError(403, "forbidden");
        }
        // The person or pupil exists, but may have no account id, or one whose user is gone; both
        // answer 409 no_account.
        const auto userId = textValue(target);
        if (!userId || !m_auth.accounts().userById(connection, *userId))
            throw ServiceError(409, "no_account");
        // Callers cannot issue a code for their own account.
        if (*userId == caller.id)
            throw ServiceError(409, "self");
        // The school's leadership answers for its own accounts and for those that see pay: its IT officer cannot
        // take them over.
        if (!rights::resetsAccountOf(callerRoles, rolesIn(connection, *userId, schoolId)))
            throw ServiceError(403, "forbidden");
        if (!schoolAnswersFor(connection, *userId, schoolId))
            throw ServiceError(403, "forbidden");
        return m_resetCodes.issue(connection, *userId, caller.id, schoolId, m_settings.resetCodeLifetime);
    });
    sendJson(response, 200,
        QJsonObject {{QLatin1String("code"), QString::fromStdString(issued.code)},
            {QLatin1String("expires_at"), QString::fromStdString(isoFromUnix(issued.expiresUnix))}});
}

// Sets a new password in exchange for a reset code. The caller is not signed in, so the identifier
// and the code together stand for the account.
void ProductService::resetComplete(const httplib::Request& request, httplib::Response& response)
{
    const QJsonObject body = serviceBody(request, m_settings.jsonMaxBytes);
    const std::string identifier = textMember(body, "identifier");
    const std::string code = textMember(body, "code");
    const std::string password = textMember(body, "password");
    limitOpenCall("reset-complete", request, identifier);
    // The minimum never falls below 8: a setting of 6 still asks for 8, a setting of 12 asks for
    // 12. QString counts UTF-16 units, so "é" typed as one character counts once, not as its two
    // UTF-8 bytes.
    if (QString::fromStdString(password).size() < std::max(8, m_settings.minPasswordLength))
        throw ServiceError(400, "password_too_short");
    // Hashing is slow on purpose, so it is done before the write transaction opens and does not
    // hold it up.
    const std::string hash = hashPassword(password, m_settings.passwordCost);

    struct Outcome {
        std::optional<ServiceError> refusal;
        std::string email;
    };
    // A wrong try must be counted, so refusals are answered after the transaction commits.
    const Outcome outcome = m_database.write([&](Connection& connection) -> Outcome {
        const auto account = findLoginAccount(connection, identifier);
        // An unknown identifier gets the same answer as a wrong code, so the reply does not show
        // whether the account exists.
        if (!account)
            return {ServiceError(400, "invalid_code"), {}};
        // Wrong and absent codes share one answer; an expired one is told apart with 410. Only an
        // accepted code leaves the switch and reaches the password change.
        switch (m_resetCodes.redeem(connection, account->userId, code)) {
        case ResetCodes::Verdict::none:
        case ResetCodes::Verdict::wrong:
            return {ServiceError(400, "invalid_code"), {}};
        case ResetCodes::Verdict::expired:
            return {ServiceError(410, "code_expired"), {}};
        case ResetCodes::Verdict::accepted:
            break;
        }
        const Accounts& accounts = m_auth.accounts();
        UserRecord user = *accounts.userById(connection, account->userId);
        user.passwordHash = hash;
        user.updatedAt = isoNow();
        accounts.saveUser(connection, user);
        // Whoever was signed in with the old password is signed out everywhere.
        std::vector<std::string> ids;
        {
            // The ids are collected first and the inner block ends the statement, so no query is
            // still reading auth_session when the sessions are deleted.
            Statement sessions = connection.prepare("SELECT id FROM auth_session WHERE user_id = ?1");
            sessions.bind(1, user.id);
            while (sessions.step())
                ids.push_back(sessions.text(0));
        }
        for (const auto& id : ids)
            accounts.deleteSession(connection, id);
        return {std::nullopt, user.email};
    });
    if (outcome.refusal)
        throw *outcome.refusal;
    sendJson(response, 200, QJsonObject {{QLatin1String("email"), QString::fromStdString(outcome.email)}});
}

// Applies the configured minimum as it stands, without the floor of 8 that resetComplete adds, and
// counts UTF-16 units rather than bytes. It runs outside any transaction because hashing is slow.
std::string ProductService::signUpPasswordHash(const std::string& password) const
{
    if (QString::fromStdString(password).size() < m_settings.minPasswordLength)
        throw ServiceError(400, "weak_password");
    return hashPassword(password, m_settings.passwordCost);
}

// Runs a sign-up claim in a write transaction and returns the email it yields.
std::string ProductService::claimed(const std::function<std::string(Connection&)>& claim)
{
    struct Outcome {
        std::optional<ServiceError> refusal;
        std::string email;
    };
    // A wrong answer's count commits before it is answered.
    const Outcome outcome = m_database.write([&](Connection& connection) -> Outcome {
        // Only WrongAnswer is caught: it becomes a returned refusal, so the transaction ends
        // normally and the count is kept. Any other exception leaves the lambda and the claim's
        // changes are not committed.
        try {
            return {std::nullopt, claim(connection)};
        } catch (const WrongAnswer& wrong) {
            return {ServiceError(wrong), {}};
        }
    });
    if (outcome.refusal)
        throw *outcome.refusal;
    return outcome.email;
}

void ProductService::staffSignUp(const httplib::Request& request, httplib::Response& response)
{
    const QJsonObject body = serviceBody(request, m_settings.jsonMaxBytes);
    const std::string code = textMember(body, "staff_code");
    // The limit comes before the hash, so a caller over the limit does not cost the server a slow
    // password hash.
    limitClaim("staff-signup", request, code);
    const std::string hash = signUpPasswordHash(textMember(body, "password"));
    // The staff code finds the record and the phone is the answer to be checked; a wrong one is
    // counted through m_claimTries, which is why the call goes through claimed.
    const std::string email = claimed([&](Connection& connection) {
        return claimStaffRecord(
            connection, m_auth.accounts(), m_settings.mailDomain, m_claimTries, code, textMember(body, "phone"), hash);
    });
    sendJson(response, 200, QJsonObject {{QLatin1String("email"), QString::fromStdString(email)}});
}

void ProductService::createStaff(const httplib::Request& request, httplib::Response& response)
{
    const UserRecord caller = signedInUser(request);
    const QJsonObject body = serviceBody(request, m_settings.jsonMaxBytes);
    // The caller's id comes from the session, never from the body, which is passed on whole. The
    // result is answered with 201, as a new record was made.
    const QJsonObject created = m_database.write([&](Connection& connection) {
        return createStaffMember(connection, m_auth.accounts(), m_settings.mailDomain, caller.id, body);
    });
    sendJson(response, 201, created);
}

// Follows the same steps as staffSignUp, with the student code as identifier and the date of birth
// as the answer to check.
void ProductService::studentSignUp(const httplib::Request& request, httplib::Response& response)
{
    const QJsonObject body = serviceBody(request, m_settings.jsonMaxBytes);
    const std::string code = textMember(body, "student_code");
    limitClaim("student-signup", request, code);
    const std::string hash = signUpPasswordHash(textMember(body, "password"));
    const std::string email = claimed([&](Connection& connection) {
        return claimStudentRecord(connection, m_auth.accounts(), m_settings.mailDomain, m_claimTries, code,
            textMember(body, "date_of_birth"), hash);
    });
    sendJson(response, 200, QJsonObject {{QLatin1String("email"), QString::fromStdString(email)}});
}

// Makes a new account rather than claiming a record, so there is no wrong answer to count: it
// spends the ordinary open-call allowances, keyed by email, and does without claimed. A refusal
// simply throws out of the transaction.
void ProductService::schoolSignUp(const httplib::Request& request, httplib::Response& response)
{
    const QJsonObject body = serviceBody(request, m_settings.jsonMaxBytes);
    limitOpenCall("school-signup", request, textMember(body, "email"));
    const std::string hash = signUpPasswordHash(textMember(body, "password"));
    const std::string email = m_database.write(
        [&](Connection& connection) { return registerSchoolAccount(connection, m_auth.accounts(), body, hash); });
    sendJson(response, 200, QJsonObject {{QLatin1String("email"), QString::fromStdString(email)}});
}

void ProductService::parentPhoneAvailable(const httplib::Request& request, httplib::Response& response)
{
    const QJsonObject body = serviceBody(request, m_settings.jsonMaxBytes);
    const std::string phone = textMember(body, "phone");
    // The call tells anyone whether a number is in use, so it is limited by address and by the
    // number asked about.
    limitOpenCall("parent-phone", request, phone);
    const bool taken = m_database.read([&](Connection& connection) { return parentPhoneInUse(connection, phone); });
    sendJson(response, 200, QJsonObject {{QLatin1String("available"), !taken}});
}

// Works in two write transactions: the first spends the allowances and commits even when it
// refuses, the second links the parents and is undone as a whole if it throws.
void ProductService::linkParents(const httplib::Request& request, httplib::Response& response)
{
    const UserRecord caller = signedInUser(request);
    const QJsonObject body = serviceBody(request, m_settings.jsonMaxBytes);
    const std::string studentId = textMember(body, "student_id");
    const std::string schoolId = textMember(body, "school_id");
    if (studentId.empty() || schoolId.empty())
        throw ServiceError(400, "bad_request");
    // The counts commit whatever the answer, so they are spent in a transaction of their own.
    const std::int64_t now = unixNow();
    const auto refusal = m_database.write([&](Connection& connection) -> std::optional<ServiceError> {
        // Spent before the rights are checked, so calls that end in 403 also count against the
        // caller.
        if (const int wait = m_linksByCaller.acquire(connection, caller.id, now); wait > 0)
            return ServiceError(429, "rate_limited", wait);
        // Returned, not thrown: an exception here would take back the caller's count just made
        // above.
        if (!rights::linksPupils(rolesIn(connection, caller.id, schoolId)))
            return ServiceError(403, "forbidden");
        // Counted only for the school's own office, so that no outsider spends the school's allowance.
        if (const int wait = m_linksBySchool.acquire(connection, schoolId, now); wait > 0)
            return ServiceError(429, "rate_limited", wait);
        return std::nullopt;
    });
    if (refusal)
        throw *refusal;
    // The rights are read again because the first transaction has ended and the caller's roles may
    // have changed since.
    const int linked = m_database.write([&](Connection& connection) {
        // The office that keeps the school's register links its pupils, and only its own.
        if (!rights::linksPupils(rolesIn(connection, caller.id, schoolId)))
            throw ServiceError(403, "forbidden");
        // The pupil must belong to the school in which the caller holds the right; a pupil of
        // another school answers 404 just like one that does not exist.
        if (!connection.scalar("SELECT 1 FROM student WHERE id = ?1 AND school_id = ?2", {studentId, schoolId}))
            throw ServiceError(404, "unknown_student");
        return linkParentAccounts(
            connection, schoolId, studentId, textMember(body, "guardian_email"), textMember(body, "guardian_phone"));
    });
    sendJson(response, 200, QJsonObject {{QLatin1String("linked"), linked}});
}

} // namespace quillora::backend
