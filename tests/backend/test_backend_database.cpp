// The server's store: writes that queue behind the write lock commit together, and each still succeeds or fails
// on its own.
#include "db/database.h"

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
    void changesReachTheObserverInsideTheirWrite();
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

} // namespace

void TestBackendDatabase::queuedWritesCommitTogetherAndFailAlone()
{
    QTemporaryDir dir;
    Database database(dir.filePath(QStringLiteral("store.db")).toStdString());
    database.write([](Connection& connection) { connection.exec("CREATE TABLE t (id TEXT PRIMARY KEY, n INTEGER)"); });

    // One write holds the lock while the others queue behind it.
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::thread holder([&] {
        database.write([&](Connection& connection) {
            connection.exec("INSERT INTO t (id, n) VALUES ('held', 0)");
            entered.set_value();
            released.wait();
        });
    });
    entered.get_future().wait();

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
    release.set_value();
    holder.join();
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

void TestBackendDatabase::changesReachTheObserverInsideTheirWrite()
{
    QTemporaryDir dir;
    Database database(dir.filePath(QStringLiteral("store.db")).toStdString());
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
    QCOMPARE(count(database, "1"), std::int64_t(2));
}

QTEST_GUILESS_MAIN(TestBackendDatabase)
#include "test_backend_database.moc"
