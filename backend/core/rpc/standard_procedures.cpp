#include "db/database.h"
#include "rpc/rpc_registry.h"

namespace quillora::backend {

namespace {

// Stamps the caller's person and pupil rows with the time of their last visit.
RpcResult recordActivity(RpcCall& call)
{
    if (!call.caller.signedIn())
        return std::nullopt;
    const char* const now = "strftime('%Y-%m-%dT%H:%M:%f+00:00', 'now')";
    for (const char* table : {"person", "student"}) {
        Statement statement = call.connection.prepare(
            std::string("UPDATE ") + table + " SET last_seen_at = " + now + " WHERE auth_user_id = ?1");
        statement.bind(1, call.caller.uid).run();
    }
    return std::nullopt;
}

} // namespace

void registerStandardProcedures(RpcRegistry& registry)
{
    registry.add({"record_activity", {}, {}, true, &recordActivity});
}

} // namespace quillora::backend
