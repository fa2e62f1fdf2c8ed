#include "auth/contact_proof.h"

#include "db/database.h"

namespace quillora::backend {

void recordProvenEmail(Connection& connection, const std::string& userId)
{
    connection
        .prepare("UPDATE auth_user SET app_metadata = json_set(coalesce(app_metadata, '{}'), '$.proven_email', email) "
                 "WHERE id = ?1")
        .bind(1, userId)
        .run();
}

std::string provenContactColumns(const std::string& alias)
{
    // The proven address counts only while it is still the account's address.
    return "CASE WHEN lower(json_extract(" + alias + ".app_metadata, '$.proven_email')) = lower(" + alias
        + ".email) THEN " + alias + ".email END, json_extract(" + alias + ".app_metadata, '$.proven_phone')";
}

} // namespace quillora::backend
