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
    // Logs every row of the table again.
    void syncTable(Connection& connection, const TableDef& table, Pending& pending);
    static void addTotals(Connection& connection);
    void syncRow(Connection& connection, const TableDef& table, std::int64_t rowid, int depth, Pending& pending);
    void syncRowsWhere(Connection& connection, const TableDef& table, const std::string& column,
        const std::string& value, int depth, Pending& pending);
    std::optional<Values> loadRow(Connection& connection, const TableDef& table, const std::string& where,
        const SqlValue& key, std::string* json = nullptr, std::int64_t* rowid = nullptr,
        std::string* redacted = nullptr) const;
    std::set<std::string> bucketsOf(Connection& connection, const TableDef& table, const Values& row) const;
    void reach(Connection& connection, const AccessTerm& term, const TableDef& table, const Values& row,
        std::set<std::string>& buckets) const;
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
