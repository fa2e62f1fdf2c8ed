/*
 * Answers the platform operators' requests to decide on a school or delete a record. Each call
 * identifies the signed-in user, reads the JSON body, and runs the decision or deletion in one
 * write transaction. The rights are checked by the called functions, from the operator looked up
 * in that same transaction.
 */
#include "auth/auth_service.h"
#include "catalog/catalog.h"
#include "db/database.h"
#include "http/http_util.h"
#include "service/platform_decisions.h"
#include "service/product_service.h"
#include "service/service_error.h"
#include "settings.h"

namespace quillora::backend {

void ProductService::verifySchool(const httplib::Request& request, httplib::Response& response)
{
    decideOnSchool(request, response, int(SchoolDecision::verify));
}

void ProductService::rejectSchool(const httplib::Request& request, httplib::Response& response)
{
    decideOnSchool(request, response, int(SchoolDecision::reject));
}

void ProductService::revokeSchool(const httplib::Request& request, httplib::Response& response)
{
    decideOnSchool(request, response, int(SchoolDecision::revoke));
}

// The decision travels as an int and is cast back here, so callers must pass a value of
// SchoolDecision.
void ProductService::decideOnSchool(const httplib::Request& request, httplib::Response& response, int decision)
{
    const UserRecord caller = signedInUser(request);
    const QJsonObject body = serviceBody(request, m_settings.jsonMaxBytes);
    m_database.write([&](Connection& connection) {
        decideSchool(connection, platformOperatorOf(connection, caller.id), SchoolDecision(decision),
            textMember(body, "school_id"), textMember(body, "reason"), m_settings.mailDomain);
    });
    sendJson(response, 200, QJsonObject {{QLatin1String("ok"), true}});
}

void ProductService::deletePermanently(const httplib::Request& request, httplib::Response& response)
{
    const UserRecord caller = signedInUser(request);
    const QJsonObject body = serviceBody(request, m_settings.jsonMaxBytes);
    // Stays unset when the member is absent or not a string; for a verified record that is refused
    // like a wrong name.
    std::optional<std::string> confirmName;
    if (body.value(QLatin1String("confirm_name")).isString())
        confirmName = textMember(body, "confirm_name");
    const DeletedObjects deleted = m_database.write([&](Connection& connection) {
        return deleteRecord(connection, Catalog::standard(), m_auth.accounts(),
            platformOperatorOf(connection, caller.id), textMember(body, "kind"), textMember(body, "id"), confirmName);
    });
    // Reached only when the write has returned: a refused or failed deletion leaves the files on
    // disk.
    removeDeletedFiles(m_settings.dataDir / "storage", deleted);
    sendJson(response, 200, QJsonObject {{QLatin1String("ok"), true}});
}

} // namespace quillora::backend
