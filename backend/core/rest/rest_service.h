#pragma once

#include "db/database.h"
#include "http/caller.h"
#include "rest/query.h"

#include <httplib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quillora::backend {

class Catalog;
class Connection;
class Database;
class Gateway;
class Policy;
class RpcRegistry;
struct AccessContext;
struct ColumnDef;
struct Settings;
struct TableDef;

// /rest/v1: reads, inserts, upserts, updates and deletes on the catalogue's tables, and remote procedures.
class RestService {
public:
    RestService(Database& database, const Catalog& catalog, const Policy& policy, const RpcRegistry& procedures,
        const Gateway& gateway, const Settings& settings);

    void mount(httplib::Server& server);

private:
    struct Request;
    struct WriteResult;

    void serveTable(const httplib::Request& request, httplib::Response& response);
    void serveProcedure(const httplib::Request& request, httplib::Response& response);

    void read(const Request& request, httplib::Response& response);
    void insert(const Request& request, httplib::Response& response);
    void update(const Request& request, httplib::Response& response);
    void remove(const Request& request, httplib::Response& response);

    // Runs a write in one transaction and answers it: the rows it touched, by representation or not.
    template <typename Body>
    void answerWrite(const Request& request, httplib::Response& response, int minimalStatus, Body&& body);

    // The rows an update's or a delete's filters match, found on a reading connection before the write lock is
    // taken (rest/write_targets.cpp), with the version of the table they were read at.
    struct MatchedRows {
        std::vector<std::int64_t> rowids;
        std::uint64_t tableVersion = 0;
    };
    MatchedRows matchBeforeWriting(const Request& request) const;
    // Inside the write: the matched rows that are still there and readable (matched again only when the table
    // changed since), refused with 42501 when the caller may not have `access` to one of them.
    std::vector<std::int64_t> targets(Connection& connection, const Request& request, const AccessContext& context,
        unsigned access, const MatchedRows& matched) const;
    // The readable rows (among those given, when given) that the request's filters match (when `withFilters`).
    std::vector<std::int64_t> matching(Connection& connection, const Request& request, const AccessContext& context,
        const std::vector<std::int64_t>* among, bool withFilters) const;
    void requireAllowed(Connection& connection, const TableDef& table, const std::vector<std::int64_t>& rowids,
        unsigned access, const AccessContext& context) const;
    // How many of these rows the caller may not have `access` to.
    std::int64_t refusedAmong(Connection& connection, const TableDef& table, const std::vector<std::int64_t>& rowids,
        unsigned access, const AccessContext& context) const;
    // Every reference that writing `values` into these rows makes passes the policy's reference rule (42501
    // otherwise).
    void requireReferences(Connection& connection, const TableDef& table, const std::vector<std::int64_t>& rowids,
        const std::vector<std::pair<const ColumnDef*, SqlValue>>& values, const AccessContext& context) const;
    void requireInsertable(Connection& connection, const TableDef& table,
        const std::vector<std::pair<const ColumnDef*, SqlValue>>& values, const AccessContext& context) const;
    std::vector<std::string> rowsById(Connection& connection, const Request& request, const AccessContext& context,
        const std::vector<std::int64_t>& rowids) const;
    // The row an insert of `values` under a new id would answer, shown under their own id: written in a savepoint
    // and undone, so that a row meeting a key the caller cannot see answers as a fresh one does. Nothing when the
    // table's key is not the id, or the stand-in insert fails.
    std::optional<std::string> unseenRow(Connection& connection, const Request& request, const AccessContext& context,
        const std::vector<std::pair<const ColumnDef*, SqlValue>>& values) const;
    void keepDeletedCopies(
        Connection& connection, const Request& request, const std::vector<std::int64_t>& rowids) const;

    Database& m_database;
    const Catalog& m_catalog;
    const Policy& m_policy;
    const RpcRegistry& m_procedures;
    const Gateway& m_gateway;
    const Settings& m_settings;
};

} // namespace quillora::backend
