/*
 * Answers the dashboard's questions with filtered table queries through one shared backend client.
 * The counting methods fetch matching ids and count them here, while the organization lookup
 * returns a whole record. Questions about the user start from the signed-in account and end
 * without a request when there is none.
 */
#include "features/dashboard/data/dashboard_remote.h"

#include "core/session/backend_client.h"

using namespace Qt::StringLiterals;

namespace quillora::dashboard {

DashboardRemote::DashboardRemote(std::shared_ptr<session::BackendClient> client)
    : m_client(std::move(client))
{
}

// An empty id is treated as signed out, so the queries below do not filter on an empty string.
std::optional<QString> DashboardRemote::signedInUser() const
{
    const auto user = m_client->auth().currentUser();
    if (!user || user->id.isEmpty())
        return std::nullopt;
    return user->id;
}

QCoro::Task<int> DashboardRemote::openScholarships() const
{
    auto reading = m_client->from(u"scholarship"_s).select(u"id"_s).eq(u"status"_s, u"open"_s).rows();
    const QJsonArray rows = co_await reading;
    // The count is the number of rows in the reply, so it cannot exceed what the backend returns
    // for one request.
    co_return int(rows.size());
}

QCoro::Task<int> DashboardRemote::reportedCases(QString schoolId) const
{
    auto reading = m_client->from(u"disciplinary_action"_s)
                       .select(u"id"_s)
                       .eq(u"school_id"_s, schoolId)
                       .eq(u"status"_s, u"reported"_s)
                       .rows();
    const QJsonArray rows = co_await reading;
    co_return int(rows.size());
}

// Takes two requests in turn, because assignments refer to the person's id and not to the
// account's. The second uses m_client after a wait, so this object must stay alive until then.
QCoro::Task<int> DashboardRemote::guidedClasses() const
{
    const std::optional<QString> user = signedInUser();
    if (!user)
        co_return 0;
    auto finding = m_client->from(u"person"_s).select(u"id"_s).eq(u"auth_user_id"_s, *user).limit(1).rows();
    const QJsonArray people = co_await finding;
    if (people.isEmpty())
        co_return 0;
    const QString personId = people.first().toObject().value(u"id"_s).toString();
    auto reading = m_client->from(u"counselor_assignment"_s).select(u"id"_s).eq(u"person_id"_s, personId).rows();
    const QJsonArray rows = co_await reading;
    co_return int(rows.size());
}

QCoro::Task<std::optional<QJsonObject>> DashboardRemote::myOrganisation() const
{
    const std::optional<QString> user = signedInUser();
    if (!user)
        co_return std::nullopt;
    // The keys of the returned object are the columns named in this select, so a caller needing
    // another field has to have it added here.
    auto reading = m_client->from(u"organization"_s)
                       .select(u"name,type,org_code,status,registration_number,location,review_note"_s)
                       .eq(u"auth_user_id"_s, *user)
                       .limit(1)
                       .rows();
    const QJsonArray rows = co_await reading;
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first().toObject();
}

} // namespace quillora::dashboard
