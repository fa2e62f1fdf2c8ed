/*
 * Carries out the sign-in operations by handing auth calls to the backend client and querying its
 * tables. Lookups by person first turn the auth user id into a person id through backendPersonId.
 * Memberships fall back to the local database when the backend gives no rows, and both sources end
 * in SchoolMembership::fromAssignmentRows. Signing in, signing up, signing out and the second step
 * let exceptions through; the loads, the registration call and the audit write catch theirs.
 */
#include "features/auth/data/backend_auth_repository.h"

#include "core/product/product_service_client.h"
#include "core/session/backend_client.h"
#include "data/local/power_sync_db.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace quillora::auth {

namespace {

// The user's active role assignments with their schools, in the shape of the backend's answer.
const QString kLocalMembershipsQuery = u"SELECT ra.role AS role, s.id AS school_id, s.name AS school_name,"
                                       " s.school_code AS school_code"
                                       " FROM role_assignment ra"
                                       " JOIN person p ON p.id = ra.person_id"
                                       " JOIN school s ON s.id = ra.school_id"
                                       " WHERE p.auth_user_id = ? AND ra.is_active = 1"_s;

// A NULL column becomes JSON null and not an empty string, so a missing school code stays distinct
// from a blank one.
QJsonValue jsonText(const QVariant& value)
{
    return value.isNull() ? QJsonValue() : QJsonValue(value.toString());
}

} // namespace

QCoro::Task<QList<SchoolMembership>> localMemberships(QString userId)
{
    if (!local::powerSyncReady)
        co_return QList<SchoolMembership>();
    QJsonArray rows;
    try {
        const local::ResultSet result
            = co_await local::powerSyncDb->getAll(kLocalMembershipsQuery, local::makeParams(userId));
        for (const local::Row& row : result) {
            // Nests the flat columns the way the backend's select does, so one parser serves both
            // sources: role "teacher" with school_id "s1" becomes a role beside a school object
            // whose id is "s1".
            const QJsonObject school {{u"id"_s, jsonText(row[u"school_id"])},
                {u"name"_s, jsonText(row[u"school_name"])}, {u"school_code"_s, jsonText(row[u"school_code"])}};
            rows.append(QJsonObject {{u"role"_s, jsonText(row[u"role"])}, {u"school"_s, school}});
        }
    } catch (...) {
        co_return QList<SchoolMembership>();
    }
    co_return SchoolMembership::fromAssignmentRows(rows);
}

BackendAuthRepository::BackendAuthRepository(
    std::shared_ptr<session::BackendClient> client, std::shared_ptr<product::ProductServiceClient> productService)
    : m_client(std::move(client))
    , m_productService(std::move(productService))
{
}

QCoro::Task<> BackendAuthRepository::signIn(QString email, QString password)
{
    co_await m_client->auth().signInWithPassword(std::move(email), std::move(password));
}

QCoro::Task<> BackendAuthRepository::verifySecondFactor(QString factorId, QString code)
{
    co_await m_client->auth().mfa().challengeAndVerify(std::move(factorId), std::move(code));
}

// Three outcomes are told apart: a session means signed in, a user whose identities list is
// present but empty means the address is taken, and anything else means the address awaits
// confirmation.
QCoro::Task<bool> BackendAuthRepository::signUp(
    QJsonObject extraMetadata, QString email, QString fullName, QString password)
{
    QJsonObject metadata {{u"full_name"_s, fullName.trimmed()}};
    // insert replaces an existing key, so a "full_name" in `extraMetadata` would win over the
    // trimmed one.
    for (auto entry = extraMetadata.constBegin(); entry != extraMetadata.constEnd(); ++entry)
        metadata.insert(entry.key(), entry.value());
    QCoro::Task<session::AuthResponse> call
        = m_client->auth().signUp(email.trimmed(), std::move(password), std::move(metadata));
    const session::AuthResponse answer = co_await std::move(call);
    if (answer.session)
        co_return true;
    // The auth service's answer for an address that already has an account: a user without identities.
    if (answer.user && answer.user->identities && answer.user->identities->isEmpty())
        throw session::AuthException(400, u"email_in_use"_s, u"email_in_use"_s);
    co_return false;
}

QCoro::Task<> BackendAuthRepository::signOut()
{
    co_await m_client->auth().signOut(session::SignOutScope::local);
}

// Failures are left to rise so that a caller can tell "no such row" from "no answer"; the callers
// here await it inside their own try blocks.
QCoro::Task<std::optional<QString>> BackendAuthRepository::backendPersonId(QString userId) const
{
    const std::optional<QJsonObject> person
        = co_await m_client->from(u"person"_s).select(u"id"_s).eq(u"auth_user_id"_s, userId).maybeSingle();
    if (!person)
        co_return std::nullopt;
    co_return person->value("id"_L1).toString();
}

QCoro::Task<QList<SchoolMembership>> BackendAuthRepository::loadMemberships()
{
    const std::optional<session::User> user = currentUser();
    if (!user)
        co_return QList<SchoolMembership>();
    bool unreachable = false;
    std::optional<QJsonArray> rows;
    try {
        const std::optional<QString> personId = co_await backendPersonId(user->id);
        // Without a person row `rows` stays unset, which leads to the local database just as a
        // failure does.
        if (personId) {
            rows = co_await m_client->from(u"role_assignment"_s)
                       .select(u"role, school:school_id(id, name, school_code)"_s)
                       .eq(u"person_id"_s, *personId)
                       .eq(u"is_active"_s, true)
                       .rows();
        }
    } catch (...) {
        // A co_await is not allowed inside a catch handler, so the failure is only noted here and
        // the local read waits until after the block.
        unreachable = true;
    }
    // An empty array is still an answer: a user whose roles are all inactive gets an empty list,
    // and the local copy is not asked.
    if (rows && !unreachable)
        co_return SchoolMembership::fromAssignmentRows(*rows);
    QCoro::Task<QList<SchoolMembership>> local = localMemberships(user->id);
    co_return co_await std::move(local);
}

// Takes two lookups, the person id and then that person's platform_user row. A missing user, a
// missing row, a role that is not text and a failed request all give none, so a caller cannot tell
// a failure from having no platform role.
QCoro::Task<std::optional<QString>> BackendAuthRepository::loadPlatformRole()
{
    const std::optional<session::User> user = currentUser();
    if (!user)
        co_return std::nullopt;
    try {
        const std::optional<QString> personId = co_await backendPersonId(user->id);
        if (!personId)
            co_return std::nullopt;
        // m_client is reached through `this` after a suspension, so the repository must outlive
        // the task.
        const std::optional<QJsonObject> row
            = co_await m_client->from(u"platform_user"_s).select(u"role"_s).eq(u"person_id"_s, *personId).maybeSingle();
        if (!row || !row->value("role"_L1).isString())
            co_return std::nullopt;
        co_return row->value("role"_L1).toString();
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QJsonObject>> BackendAuthRepository::completeRegistration()
{
    const std::optional<session::Session> session = currentSession();
    // The access token goes with the request, so without one nothing is sent.
    if (!session || session->accessToken.isEmpty())
        co_return std::nullopt;
    try {
        const QJsonValue answer
            = co_await m_productService->post(u"/registration/complete"_s, std::nullopt, session->accessToken);
        // An answer that is not a JSON object still counts as success and gives an empty object.
        // None is kept for a missing token or a failed call.
        co_return answer.isObject() ? answer.toObject() : QJsonObject();
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<> BackendAuthRepository::recordAudit(std::optional<QString> schoolId)
{
    const std::optional<session::User> user = currentUser();
    if (!user)
        co_return;
    // Without a school the row carries an explicit null under "school_id"; the key is never left
    // out.
    const QJsonObject row {{u"actor_auth_uid"_s, user->id},
        {u"school_id"_s, schoolId ? QJsonValue(*schoolId) : QJsonValue(QJsonValue::Null)}, {u"action"_s, u"sign_in"_s},
        {u"summary"_s, u"User signed in"_s}};
    try {
        co_await m_client->from(u"audit_log"_s).insert(row).execute();
    } catch (...) {
        // A lost audit row never stands in the way of signing in.
    }
}

std::optional<session::User> BackendAuthRepository::currentUser() const
{
    return m_client->auth().currentUser();
}

std::optional<session::Session> BackendAuthRepository::currentSession() const
{
    return m_client->auth().currentSession();
}

session::AuthSubscription BackendAuthRepository::authStateChanges(QObject* context,
    std::function<void(const session::AuthState&)> onEvent, std::function<void(const session::AuthException&)> onError)
{
    return m_client->auth().onAuthStateChange(context, std::move(onEvent), std::move(onError));
}

} // namespace quillora::auth
