#pragma once

#include "db/database.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace quillora::backend {

class Catalog;
class Policy;
struct AccessContext;
struct AccessTerm;
struct TableDef;

// The sync service's op log: for every row of a synced table, its latest op in each bucket that holds it
// (`qs_row`, a tombstone once the row left the bucket), numbered from one increasing counter (`qs_seq`).
// Buckets follow the access rules' read terms, so a device receives exactly the rows its user may read.
//
// With one writer (SQLite) the log is written inside the same transaction as the change itself. Where writes run
// side by side (PostgreSQL), a write only notes the rows it changed (`qs_noted`, which no write reads), and the log
// takes them in afterwards, a batch at a time and one batch after another across every server: the log's counter
// and totals, and its pages, stay out of the writes' way (they would make every two writes conflict), and ops
// still become visible in the order of their numbers.
class OpLog : public ChangeObserver {
public:
    OpLog(Database& database, const Catalog& catalog, const Policy& policy);
    ~OpLog() override;

    void rowsChanged(Connection& connection, const std::vector<RowChange>& changes) override;

    // Takes in the rows that committed writes noted, so that what is read next holds every write committed before
    // the call; given a longest time, stops taking in batches once it has passed (the rest follow in the
    // background). True when the log holds them all, false when it stopped short of them. Nothing to do where
    // the log is written with the change.
    bool catchUp(std::optional<std::chrono::milliseconds> longest = std::nullopt);
    // Stops taking in rows in the background (before the store goes).
    void stop();

    // The buckets a caller is entitled to; platform readers are entitled to every bucket there is.
    std::set<std::string> entitlement(Connection& connection, const AccessContext& context) const;
    static std::int64_t lastOp(Connection& connection);

    // A bucket's live rows: how many, and the sum of their checksums modulo 2^32.
    struct Totals {
        std::int64_t count = 0;
        std::uint32_t checksum = 0;
    };
    static Totals totals(Connection& connection, const std::string& bucket);

    // Told, after the transaction has committed, of every write that reached the log (waiting pulls look again).
    void onCommitted(std::function<void()> listener);

private:
    using Values = std::map<std::string, std::optional<std::string>>;

    // What one write adds to the counter and to the buckets' totals, written once when it has logged its rows: a
    // counter or totals row updated once per change would leave a row version per change inside one
    // transaction, and each further update would walk all of them.
    struct Pending {
        std::int64_t firstOp = 0; // 0 until the write took the counter
        std::int64_t lastOp = 0;
        std::map<std::string, std::pair<std::int64_t, std::int64_t>> totals; // bucket -> count, checksum change
    };

    void setUp(Connection& connection);
    static void addChecksums(Connection& connection);
    void splitPayBuckets(Connection& connection);
    void confineNotes(Connection& connection);
    // Logs every row of the table again.
    void syncTable(Connection& connection, const TableDef& table, Pending& pending);
    static void addTotals(Connection& connection);
    // One row of a synced table, by its row number.
    using RowRef = std::pair<const TableDef*, std::int64_t>;
    // A row as stored: its values, its JSON text, and that text without the pay columns (empty when it has none).
    struct LoadedRow {
        Values values;
        std::string json;
        std::string redacted;
    };
    // A row's live entries in the log: bucket -> data and checksum; and the row's id.
    struct LoggedRow {
        std::map<std::string, std::pair<std::string, std::int64_t>> live;
        std::string rowId;
    };
    // The log's writes for a set of rows, made together once every row's were worked out.
    struct LogWrites {
        struct Put {
            std::string bucket;
            std::string table;
            std::string rowId;
            std::int64_t rid;
            std::int64_t op;
            std::string data;
            std::int64_t crc;
        };
        struct Drop {
            std::string bucket;
            std::string table;
            std::int64_t rid;
            std::int64_t op;
        };
        std::vector<Put> puts;
        std::vector<Drop> drops;
    };
    // Rows whose buckets follow a changed row: (table, column, value) of the rows to log again.
    using Followers = std::set<std::tuple<std::string, std::string, std::string>>;
    // Linked rows read while working out buckets, by table and id, for the length of one set of rows.
    using LinkedRows = std::map<std::pair<std::string, std::string>, std::optional<Values>>;

    // Logs the rows as they now stand, reading them and their entries a table at a time and writing the log's
    // changes together; then the rows that follow them, `depth` links down.
    void syncRows(Connection& connection, const std::vector<RowRef>& rows, int depth, Pending& pending);
    void syncRowsWhere(Connection& connection, const TableDef& table, const std::string& column,
        const std::string& value, int depth, Pending& pending);
    // Works out one row's entries from what was read of it, adding them to `writes`.
    void logRow(Connection& connection, const TableDef& table, std::int64_t rowid, const LoadedRow* row,
        const LoggedRow* logged, Pending& pending, LogWrites& writes, LinkedRows& linked, Followers* followers) const;
    void addFollowers(const TableDef& table, const LoadedRow* row, const LoggedRow* logged, const std::string& rowId,
        bool moved, Followers& followers) const;
    std::map<std::int64_t, LoadedRow> loadRows(
        Connection& connection, const TableDef& table, const std::vector<std::int64_t>& rowids) const;
    static std::map<std::int64_t, LoggedRow> loggedRows(
        Connection& connection, const TableDef& table, const std::vector<std::int64_t>& rowids);
    static void writeLog(Connection& connection, const LogWrites& writes);
    std::optional<Values> loadRow(
        Connection& connection, const TableDef& table, const std::string& where, const SqlValue& key) const;
    std::set<std::string> bucketsOf(
        Connection& connection, const TableDef& table, const Values& row, LinkedRows& linked) const;
    void reach(Connection& connection, const AccessTerm& term, const Values& row, std::set<std::string>& buckets,
        LinkedRows& linked) const;
    static std::int64_t nextOp(Connection& connection, Pending& pending);
    static void writePending(Connection& connection, const Pending& pending);

    // Notes the changed rows of synced tables for a later batch.
    void note(Connection& connection, const std::vector<RowChange>& changes);
    // Takes in one batch of the rows noted up to `upTo`, if there is any; true when it took some.
    bool takeInNoted(std::int64_t upTo = std::numeric_limits<std::int64_t>::max());
    static constexpr int batchRows = 1000;
    void takeInLoop();
    void wakeTaker();

    Database& m_database;
    const bool m_deferred;
    const Catalog& m_catalog;
    const Policy& m_policy;
    std::mutex m_listenerLock;
    std::function<void()> m_committed;

    std::mutex m_takerLock;
    std::condition_variable m_takerWanted;
    bool m_takeDue = false;
    bool m_stopping = false;
    std::thread m_taker;
};

} // namespace quillora::backend
