#pragma once

#include <httplib.h>

#include <memory>

namespace quillora::backend {

class Database;
class Gateway;
class OpLog;
class Policy;

// The sync service "qsync/1": long-polled pulls of the op log by bucket cursors and the write checkpoint.
class SyncService {
public:
    SyncService(Database& database, const Policy& policy, const Gateway& gateway, std::shared_ptr<OpLog> log);

    void mount(httplib::Server& server);

private:
    void pull(const httplib::Request& request, httplib::Response& response);
    void writeCheckpoint(const httplib::Request& request, httplib::Response& response);

    Database& m_database;
    const Policy& m_policy;
    const Gateway& m_gateway;
    std::shared_ptr<OpLog> m_log;
};

} // namespace quillora::backend
