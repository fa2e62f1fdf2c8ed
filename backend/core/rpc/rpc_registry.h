#pragma once

#include "http/caller.h"

#include <QJsonObject>
#include <QJsonValue>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillora::backend {

class Catalog;
class Connection;
class Policy;
struct AccessContext;

// What a remote procedure is handed: the caller, the access rules and its transaction.
struct RpcCall {
    Connection& connection;
    const Caller& caller;
    const AccessContext& access;
    const Policy& policy;
    const Catalog& catalog;
    const QJsonObject& arguments;
};

// A procedure's answer: a JSON value, or nothing (void, answered 204).
using RpcResult = std::optional<QJsonValue>;

struct RpcFunction {
    std::string name;
    std::vector<std::string> parameters; // every named argument it takes
    std::vector<std::string> required; // those that must be given
    bool writes = true; // runs in a write transaction
    std::function<RpcResult(RpcCall&)> body;
};

// The remote procedures of /rest/v1/rpc/<name>. Procedures throw PgError to refuse (P0001 for a raised message,
// 42501 for a refused caller).
class RpcRegistry {
public:
    void add(RpcFunction function);
    // The procedure of that name taking exactly these argument names, or nullptr.
    const RpcFunction* find(const std::string& name, const std::vector<std::string>& argumentNames) const;

private:
    std::map<std::string, RpcFunction> m_functions;
};

// Registers the procedures every later part builds on (record_activity).
void registerStandardProcedures(RpcRegistry& registry);
// Registers admit_application (the office admits an application, making the pupil with its code).
void registerAdmissionProcedures(RpcRegistry& registry);
// Registers may_open_thread, withdraw_message and touch_last_seen (messaging's calls to the server).
void registerMessagingProcedures(RpcRegistry& registry);
// Registers restore_deleted (a school's leadership puts rows of its recycle bin back).
void registerRestoreProcedures(RpcRegistry& registry);
// Registers org_top_students (an approved organisation reads a participating school's best results, anonymously).
void registerScholarshipProcedures(RpcRegistry& registry);

} // namespace quillora::backend
