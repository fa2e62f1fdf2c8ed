// The server's stores: on SQLite, writes that queue behind the write lock commit together; on PostgreSQL, writes of
// different rows go on side by side. On both, each write still succeeds or fails on its own, a check it made holds
// until it commits, and the changes it made reach the observers inside it.
#include "db/pg_database.h"
#include "db/sqlite_database.h"
#include "support/scratch_postgres.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <future>
#include <thread>

using namespace quillora::backend;

class TestBackendDatabase : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void queuedWritesCommitTogetherAndFailAlone();
    void rowLockedWritesGoOnBesideEachOther();
    void changesReachTheObserverInsideTheirWrite_data();
    void changesReachTheObserverInsideTheirWrite();
    void aCheckHoldsUntilItsWriteCommits_data();
    void aCheckHoldsUntilItsWriteCommits();
    void aLongListOfRowsIsMatchedInOnePass_data();
    void aLongListOfRowsIsMatchedInOnePass();
};

namespace {

std::int64_t count(Database& database, const std::string& where)
{
    return database.read([&](Connection& connection) {
        return std::get<std::int64_t>(*connection.scalar("SELECT COUNT(*) FROM t WHERE " + where));
    });
}

class Recorder : public ChangeObserver {
public:
    void rowsChanged(Connection& connection, const std::vector<RowChange>& changes) override
    {
        // Written in the same transaction: gone again when the write fails after this.
        for (const auto& change : changes)
            connection.prepare("INSERT INTO logged (rid) VALUES (?1)").bind(1, change.rowid).run();
    }
};

// A write that inserts the row 'held' and keeps its transaction open until finish().
class HeldWrite {
public:
    explicit HeldWrite(Database& database)
        : m_released(m_release.get_future().share())
    {
        m_thread = std::thread([this, &database] {
            database.write([&](Connection& connection) {
                connection.exec("INSERT INTO t (id, n) VALUES ('held', 0)");
                m_entered.set_value();
                m_released.wait();
            });
        });
        m_entered.get_future().wait();
    }
    ~HeldWrite() { finish(); }
    void finish()
    {
        if (!m_thread.joinable())
            return;
        m_release.set_value();
        m_thread.join();
    }

private:
    std::promise<void> m_entered;
    std::promise<void> m_release;
    std::shared_future<void> m_released;
    std::thread m_thread;
};

// The store a data row names, in a folder or a database of its own.
struct ScratchStore {
    QTemporaryDir dir;
    quillora::test::ScratchPostgres postgres;
    std::unique_ptr<Database> database;
};

std::unique_ptr<ScratchStore> scratchStore(const QString& kind)
{
    auto store = std::make_unique<ScratchStore>();
    if (kind == QLatin1String("postgresql")) {
        if (store->postgres.available())
            store->database = std::make_unique<PgDatabase>(store->postgres.url());
    } else {
        store->database
            = std::make_unique<SqliteDatabase>(store->dir.filePath(QStringLiteral("store.db")).toStdString());
    }
    return store;
}

void storeRows()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

} // namespace

void TestBackendDatabase::queuedWritesCommitTogetherAndFailAlone()
{
    QTemporaryDir dir;
    SqliteDatabase database(dir.filePath(QStringLiteral("store.db")).toStdString());
    database.write([](Connection& connection) { connection.exec("CREATE TABLE t (id TEXT PRIMARY KEY, n INTEGER)"); });

    // One write holds the lock while the others queue behind it.
    HeldWrite held(database);

    constexpr int writers = 12;
    constexpr int failing = 5;
    std::atomic<int> actions = 0;
    std::vector<std::string> failures(writers);
    std::vector<std::thread> threads;
    for (int i = 0; i < writers; ++i) {
        threads.emplace_back([&, i] {
            try {
                database.write([&](Connection& connection) {
                    connection.prepare("INSERT INTO t (id, n) VALUES (?1, ?2)")
                        .bindAll({"w" + std::to_string(i), std::int64_t(i)})
                        .run();
                    connection.afterCommit([&actions] { ++actions; });
                    if (i == failing)
                        throw std::runtime_error("refused");
                    // A constraint broken inside the group fails this write alone too.
                    if (i == failing + 1)
                        connection.exec("INSERT INTO t (id, n) VALUES ('held', 0)");
                });
            } catch (const std::exception& error) {
                failures[std::size_t(i)] = error.what();
            }
        });
    }
    QTRY_COMPARE(database.queuedWrites(), std::size_t(writers));
    const std::uint64_t before = database.commits();
    held.finish();
    for (auto& thread : threads)
        thread.join();

    QCOMPARE(database.commits() - before, std::uint64_t(2)); // the held write, then all the queued ones at once
    QCOMPARE(failures[failing], std::string("refused"));
    QVERIFY(failures[failing + 1].find("UNIQUE") != std::string::npos);
    for (int i = 0; i < writers; ++i) {
        if (i != failing && i != failing + 1)
            QVERIFY2(failures[std::size_t(i)].empty(), failures[std::size_t(i)].c_str());
    }
    QCOMPARE(count(database, "id LIKE 'w%'"), std::int64_t(writers - 2));
    QCOMPARE(count(database, "id IN ('w5', 'w6')"), std::int64_t(0));
    QCOMPARE(count(database, "id = 'held'"), std::int64_t(1));
    QCOMPARE(actions.load(), writers - 2); // after-commit work of the failed writes never runs
}

void TestBackendDatabase::rowLockedWritesGoOnBesideEachOther()
{
    // While one write holds its transaction open, writes of other rows commit; one of the same key waits for it,
    // then fails alone.
    quillora::test::ScratchPostgres postgres;
    if (!postgres.available())
        QSKIP("no PostgreSQL cluster (scripts/with-postgres starts one)");
    PgDatabase database(postgres.url());
    database.write([](Connection& connection) { connection.exec("CREATE TABLE t (id TEXT PRIMARY KEY, n INTEGER)"); });
    HeldWrite held(database);

    constexpr int writers = 12;
    constexpr int failing = 5;
    std::atomic<int> actions = 0;
    std::vector<std::string> failures(writers);
    std::vector<std::thread> threads;
    for (int i = 0; i < writers; ++i) {
        if (i == failing + 1)
            continue;
        threads.emplace_back([&, i] {
            try {
                database.write([&](Connection& connection) {
                    connection.prepare("INSERT INTO t (id, n) VALUES (?1, ?2)")
                        .bindAll({"w" + std::to_string(i), std::int64_t(i)})
                        .run();
                    connection.afterCommit([&actions] { ++actions; });
                    if (i == failing)
                        throw std::runtime_error("refused");
                });
            } catch (const std::exception& error) {
                failures[std::size_t(i)] = error.what();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    QCOMPARE(actions.load(), writers - 2); // all committed while the first write still held its transaction
    QCOMPARE(count(database, "id = 'held'"), std::int64_t(0));

    std::thread same([&] {
        try {
            database.write([](Connection& connection) { connection.exec("INSERT INTO t (id, n) VALUES ('held', 1)"); });
        } catch (const std::exception& error) {
            failures[failing + 1] = error.what();
        }
    });
    held.finish();
    same.join();
    QCOMPARE(failures[failing], std::string("refused"));
    QVERIFY2(failures[failing + 1].find("UNIQUE") != std::string::npos, failures[failing + 1].c_str());
    QCOMPARE(count(database, "id LIKE 'w%'"), std::int64_t(writers - 2));
    QCOMPARE(count(database, "id = 'held'"), std::int64_t(1));
}

void TestBackendDatabase::changesReachTheObserverInsideTheirWrite_data()
{
    storeRows();
}

void TestBackendDatabase::changesReachTheObserverInsideTheirWrite()
{
    QFETCH(QString, kind);
    const auto store = scratchStore(kind);
    if (!store->database)
        QSKIP("no PostgreSQL cluster (scripts/with-postgres starts one)");
    Database& database = *store->database;
    database.write([](Connection& connection) {
        connection.exec("CREATE TABLE t (id TEXT PRIMARY KEY, n INTEGER)");
        connection.exec("CREATE TABLE logged (rid INTEGER)");
    });
    database.addObserver(std::make_shared<Recorder>());
    database.write([](Connection& connection) { connection.exec("INSERT INTO t (id, n) VALUES ('a', 1), ('b', 2)"); });
    QVERIFY_THROWS_EXCEPTION(SqlError, database.write([](Connection& connection) {
        connection.exec("INSERT INTO t (id, n) VALUES ('c', 3)");
        connection.exec("INSERT INTO missing (x) VALUES (1)");
    }));
    const auto logged = database.read([](Connection& connection) {
        return std::get<std::int64_t>(*connection.scalar("SELECT COUNT(*) FROM logged"));
    });
    QCOMPARE(logged, std::int64_t(2));
    QCOMPARE(count(database, "1 = 1"), std::int64_t(2));
    // The numbers reported are the rows' own: the observer finds the rows by them.
    const auto first = database.read([](Connection& connection) {
        return std::get<std::int64_t>(
            *connection.scalar("SELECT COUNT(*) FROM t WHERE rowid IN (SELECT rid FROM logged)"));
    });
    QCOMPARE(first, std::int64_t(2));
}

void TestBackendDatabase::aCheckHoldsUntilItsWriteCommits_data()
{
    storeRows();
}

void TestBackendDatabase::aCheckHoldsUntilItsWriteCommits()
{
    // Many writers each take a seat while fewer than three are taken: never more than three, whatever their order.
    QFETCH(QString, kind);
    const auto store = scratchStore(kind);
    if (!store->database)
        QSKIP("no PostgreSQL cluster (scripts/with-postgres starts one)");
    Database& database = *store->database;
    database.write([](Connection& connection) { connection.exec("CREATE TABLE t (id TEXT PRIMARY KEY, n INTEGER)"); });
    constexpr int writers = 16;
    std::atomic<int> seated = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < writers; ++i) {
        threads.emplace_back([&, i] {
            database.write([&](Connection& connection) {
                const auto taken = std::get<std::int64_t>(*connection.scalar("SELECT COUNT(*) FROM t"));
                if (taken < 3) {
                    connection.prepare("INSERT INTO t (id, n) VALUES (?1, ?2)")
                        .bindAll({"seat" + std::to_string(i), std::int64_t(i)})
                        .run();
                    connection.afterCommit([&seated] { ++seated; });
                }
            });
        });
    }
    for (auto& thread : threads)
        thread.join();
    QCOMPARE(count(database, "1 = 1"), std::int64_t(3));
    QCOMPARE(seated.load(), 3); // a write that started again ran its after-commit work once, for the run that counted
}

void TestBackendDatabase::aLongListOfRowsIsMatchedInOnePass_data()
{
    storeRows();
}

void TestBackendDatabase::aLongListOfRowsIsMatchedInOnePass()
{
    // Rows written just now, matched by a list of all their numbers: PostgreSQL has not measured the table yet,
    // and as a join it read the whole list again for each row (20,000 rows took 13 s).
    QFETCH(QString, kind);
    const auto store = scratchStore(kind);
    if (!store->database)
        QSKIP("no PostgreSQL cluster (scripts/with-postgres starts one)");
    Database& database = *store->database;
    constexpr int rows = 20000;
    std::string list;
    database.write([&](Connection& connection) {
        connection.exec("CREATE TABLE t (id TEXT PRIMARY KEY, n INTEGER)");
        connection.exec("INSERT INTO t (id, n) SELECT 'r' || value, CAST(value AS INTEGER) FROM json_each('[" + [&] {
            std::string numbers;
            for (int i = 0; i < rows; ++i)
                numbers += (i ? "," : "") + std::to_string(i);
            return numbers;
        }() + "]')");
        Statement all = connection.prepare("SELECT rowid FROM t");
        while (all.step())
            list += (list.empty() ? "" : ",") + std::to_string(all.integer(0));
    });
    QElapsedTimer timer;
    timer.start();
    const auto matched = database.read([&](Connection& connection) {
        return std::get<std::int64_t>(*connection.scalar(
            "SELECT COUNT(*) FROM t WHERE n >= 0 AND n >= 0 AND rowid" + inIntegerList(connection.dialect(), "?1"),
            {SqlValue("[" + list + "]")}));
    });
    QCOMPARE(matched, std::int64_t(rows));
    QVERIFY2(timer.elapsed() < 3000, (std::to_string(timer.elapsed()) + " ms").c_str());
}

QTEST_GUILESS_MAIN(TestBackendDatabase)
#include "test_backend_database.moc"
