// The sync path on the demonstration school (2,000 pupils, 60 classes, 15 subjects and six sequences: about
// 150,000 marks and 360,000 attendance rows; also at 500 and 1,000 pupils), served by the in-process server
// over loopback:
//  - the first sync of the school to an empty device, in rows per second, against plain prepared sqlite3
//    inserts of the same rows into the same tables and indexes of an empty file, in one transaction, with no
//    trigger and none of the program's connection (SQLite's own limit), measured in the same run; beside it,
//    the same inserts through the program's applier (its connection, binding and statements), labelled as
//    such; and at 2,000 pupils in answers of 1,000, 5,000 and 10,000 changes;
//  - the device's disk after the first sync (file and write-ahead log left) against the file of the plain
//    inserts (the same rows without sync bookkeeping);
//  - a burst of 1,000 local writes (one new mark each, each its own transaction) queued while offline and sent
//    through the upload connector when the device connects, in requests per second.
// QUILLORA_SYNC_PUPILS makes the upload burst's school smaller for a quick look.
#include "core/async/run_task.h"
#include "core/session/backend_client.h"
#include "core/session/session_store.h"
#include "data/demo/demo_school.h"
#include "data/local/database.h"
#include "data/sync/supabase_connector.h"
#include "data/sync/sync_connection.h"

#include "catalog/catalog.h"
#include "db/database.h"
#include "keys.h"
#include "server.h"
#include "support/bench_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <variant>

using namespace Qt::StringLiterals;
using namespace quillora;
using async::runTask;

namespace {

constexpr int burstWrites = 1000;
const QString password = u"bench-secret-pass"_s;
const QString email = u"bench.teacher@sync.bench"_s;

std::map<std::string, double> figures;
// The lines of the summary table scripts/bench prints: figure, now, reference, ratio, goal.
std::vector<std::string> tableLines;

void tableLine(
    const std::string& figure, const std::string& now, const std::string& reference, double ratio, const char* goal)
{
    char ratioText[32];
    std::snprintf(ratioText, sizeof ratioText, "%.2f", ratio);
    tableLines.push_back("TABLE\t" + figure + "\t" + now + "\t" + reference + "\t" + ratioText + "\t" + goal);
}

std::string number(double value, const char* format = "%.0f")
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

demo::SchoolSize schoolSize(int pupils = 0)
{
    demo::SchoolSize size;
    if (const char* given = std::getenv("QUILLORA_SYNC_PUPILS"); pupils == 0 && given && std::atoi(given) > 0)
        pupils = std::atoi(given);
    if (pupils > 0) {
        size.pupils = pupils;
        size.classes = std::max(1, size.pupils / 33);
    }
    return size;
}

backend::SqlValue sqlValue(const QVariant& value)
{
    if (value.isNull())
        return std::monostate {};
    switch (value.typeId()) {
    case QMetaType::Bool:
        return std::int64_t(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::LongLong:
        return std::int64_t(value.toLongLong());
    case QMetaType::Double:
        return value.toDouble();
    default:
        return value.toString().toStdString();
    }
}

// The server with the school in its store (written with its op log, as any write is) and one of its teachers.
struct SeededServer {
    QTemporaryDir dir;
    bench::BenchStore store;
    std::unique_ptr<backend::Backend> backend;
    demo::DemoSchool school;
    QString token;
    double seedSeconds = 0;
    double logSeconds = 0; // the log taking in the seeded rows, after their writes

    explicit SeededServer(int pupils = 0, bool postgresql = false)
        : store(postgresql)
        , school(demo::generateSchool(schoolSize(pupils), 2026))
    {
        backend::Settings settings;
        settings.dataDir = dir.path().toStdString();
        settings.database = store.database();
        settings.port = 0;
        settings.threads = 8;
        settings.passwordCost = {1, 8192};
        backend = std::make_unique<backend::Backend>(settings);
        backend->start();

        QElapsedTimer timer;
        timer.start();
        backend->database().write([this](backend::Connection& connection) {
            for (const auto& table : school.tables) {
                QStringList marks;
                for (int i = 1; i <= table.columns.size(); ++i)
                    marks << u"?%1"_s.arg(i);
                const std::string sql = (u"INSERT INTO \""_s + table.name + u"\" (\""_s
                    + table.columns.join(u"\", \""_s) + u"\") VALUES ("_s + marks.join(u", "_s) + u')')
                                            .toStdString();
                for (const auto& row : table.rows) {
                    std::vector<backend::SqlValue> values;
                    values.reserve(std::size_t(row.size()));
                    for (const auto& value : row)
                        values.push_back(sqlValue(value));
                    connection.prepare(sql).bindAll(values).run();
                }
            }
        });
        seedSeconds = double(timer.nsecsElapsed()) / 1e9;

        httplib::Client client("127.0.0.1", backend->port());
        const auto reply = client.Post("/auth/v1/signup", {{"apikey", backend->keys().publicKey()}},
            R"({"email":")" + email.toStdString() + R"(","password":")" + password.toStdString() + R"("})",
            "application/json");
        const QJsonObject session = QJsonDocument::fromJson(QByteArray::fromStdString(reply->body)).object();
        token = session.value(u"access_token").toString();
        const std::string uid = session.value(u"user").toObject().value(u"id").toString().toStdString();
        const std::string schoolId = school.schoolId.toStdString();
        backend->database().write([&](backend::Connection& connection) {
            connection.exec("INSERT INTO person (id, auth_user_id, full_name) VALUES ('bench-person', '" + uid
                + "', 'Bench Teacher')");
            connection.exec("INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES "
                            "('bench-role', '"
                + schoolId + "', 'bench-person', 'teacher', 1)");
        });

        // A server at rest: where the log takes in written rows after their writes (PostgreSQL), the write
        // checkpoint answers once it has them all (and asks to be asked again meanwhile).
        timer.restart();
        for (auto asked = client.Get("/sync/v1/write-checkpoint", {{"Authorization", "Bearer " + token.toStdString()}});
             asked && asked->status == 503;)
            asked = client.Get("/sync/v1/write-checkpoint", {{"Authorization", "Bearer " + token.toStdString()}});
        logSeconds = double(timer.nsecsElapsed()) / 1e9;
    }

    QUrl url() const { return QUrl(QString::fromStdString(backend->baseUrl())); }
};

// One server per school size (0: the default size) and store, seeded when first asked for.
SeededServer& server(int pupils = 0, bool postgresql = false)
{
    static std::map<std::pair<int, bool>, std::unique_ptr<SeededServer>> servers;
    auto& seeded = servers[{schoolSize(pupils).pupils, postgresql}];
    if (!seeded)
        seeded = std::make_unique<SeededServer>(pupils, postgresql);
    return *seeded;
}

// Credentials of the seeded teacher; uploads nothing.
class DownloadOnly : public sync::PowerSyncBackendConnector {
public:
    explicit DownloadOnly(SeededServer& seeded)
        : m_seeded(seeded)
    {
    }
    QCoro::Task<std::optional<sync::SyncCredentials>> fetchCredentials() override
    {
        co_return sync::SyncCredentials {m_seeded.url(), m_seeded.token};
    }
    QCoro::Task<> uploadData(local::Database&) override { co_return; }

private:
    SeededServer& m_seeded;
};

// The rows of every synced table, read back from a device.
struct TableRows {
    QString insert;
    std::vector<local::Params> rows;
};

std::vector<TableRows> rowsOf(local::Database& db)
{
    std::vector<TableRows> tables;
    for (const auto& table : db.schema().tables) {
        if (table.localOnly)
            continue;
        QStringList columns {u"id"_s};
        for (const auto& column : table.columns)
            columns.append(local::quoteIdentifier(column.name));
        QStringList marks(columns.size(), u"?"_s);
        TableRows read;
        read.insert = u"INSERT INTO "_s + local::quoteIdentifier(table.name) + u" ("_s + columns.join(u", "_s)
            + u") VALUES ("_s + marks.join(u", "_s) + u')';
        const auto rows = runTask(
            db.getAll(u"SELECT "_s + columns.join(u", "_s) + u" FROM "_s + local::quoteIdentifier(table.name)));
        for (const auto& row : rows) {
            local::Params values;
            for (const auto& column : columns)
                values.append(row.value(column.startsWith(u'"') ? column.mid(1, column.size() - 2) : column));
            read.rows.push_back(std::move(values));
        }
        tables.push_back(std::move(read));
    }
    return tables;
}

sync::SyncOptions options(const QTemporaryDir& dir, int pageSize = 0)
{
    sync::SyncOptions result;
    result.clientId = dir.path();
    result.minBackoff = std::chrono::milliseconds(100);
    if (pageSize > 0)
        result.limit = pageSize;
    return result;
}

// Runs the event loop until `done`, sleeping while nothing happens.
template <typename Done> void waitUntil(Done done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

qint64 syncedRows(local::Database& db)
{
    qint64 rows = 0;
    for (const auto& table : db.schema().tables) {
        if (!table.localOnly)
            rows += runTask(db.get(u"SELECT COUNT(*) AS n FROM \""_s + table.name + u'"'))[u"n"].toLongLong();
    }
    return rows;
}

// A value bound as it is: converted before the clock starts, so the reference times SQLite alone.
using RawValue = std::variant<std::monostate, qint64, double, QByteArray>;

struct RawTable {
    QByteArray insert;
    std::vector<std::vector<RawValue>> rows;
};

std::vector<RawTable> rawRowsOf(const std::vector<TableRows>& tables)
{
    std::vector<RawTable> raw;
    for (const auto& table : tables) {
        RawTable converted {table.insert.toUtf8(), {}};
        converted.rows.reserve(table.rows.size());
        for (const auto& values : table.rows) {
            std::vector<RawValue> row;
            row.reserve(std::size_t(values.size()));
            for (const auto& value : values) {
                if (value.isNull())
                    row.emplace_back(std::monostate {});
                else if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
                    row.emplace_back(value.toLongLong());
                else if (value.typeId() == QMetaType::Double)
                    row.emplace_back(value.toDouble());
                else
                    row.emplace_back(value.toString().toUtf8());
            }
            converted.rows.push_back(std::move(row));
        }
        raw.push_back(std::move(converted));
    }
    return raw;
}

void check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

// The file of an empty device (the program's tables and indexes) with its triggers dropped, opened as the
// program's applier opens its file (write-ahead log, synchronous NORMAL, the same page cache).
sqlite3* openBareCopy(const QString& path)
{
    {
        local::Database empty(path);
        runTask(empty.waitForReady());
    }
    sqlite3* db = nullptr;
    check(sqlite3_open(path.toUtf8().constData(), &db), db);
    check(sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA cache_size = -65536",
              nullptr, nullptr, nullptr),
        db);
    std::vector<std::string> triggers;
    sqlite3_stmt* list = nullptr;
    check(sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'trigger'", -1, &list, nullptr), db);
    while (sqlite3_step(list) == SQLITE_ROW)
        triggers.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
    sqlite3_finalize(list);
    for (const auto& name : triggers)
        check(sqlite3_exec(db, ("DROP TRIGGER \"" + name + "\"").c_str(), nullptr, nullptr, nullptr), db);
    return db;
}

// Plain prepared inserts of the rows in one transaction; the seconds they took.
double plainInserts(sqlite3* db, const std::vector<RawTable>& tables)
{
    QElapsedTimer timer;
    timer.start();
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    for (const auto& table : tables) {
        sqlite3_stmt* statement = nullptr;
        check(sqlite3_prepare_v2(db, table.insert.constData(), -1, &statement, nullptr), db);
        for (const auto& row : table.rows) {
            for (int i = 0; i < int(row.size()); ++i) {
                const RawValue& value = row[std::size_t(i)];
                if (const auto* whole = std::get_if<qint64>(&value))
                    sqlite3_bind_int64(statement, i + 1, *whole);
                else if (const auto* real = std::get_if<double>(&value))
                    sqlite3_bind_double(statement, i + 1, *real);
                else if (const auto* text = std::get_if<QByteArray>(&value))
                    sqlite3_bind_text(statement, i + 1, text->constData(), int(text->size()), SQLITE_STATIC);
                else
                    sqlite3_bind_null(statement, i + 1);
            }
            check(sqlite3_step(statement), db);
            sqlite3_reset(statement);
        }
        sqlite3_finalize(statement);
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    check(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), db);
    return seconds;
}

qint64 fileBytes(const QString& path)
{
    return QFileInfo(path).size() + QFileInfo(path + u"-wal"_s).size();
}

// The first sync of the school of `pupils` pupils in answers of `pageSize` changes (0: the device's default),
// with plain inserts of the same rows measured after each; its figures are named after `size`.
void measureFirstSync(
    benchmark::State& state, SeededServer& seeded, int pageSize, const std::string& size, bool inTable)
{
    double syncSeconds = 0;
    double insertSeconds = 0;
    double applierSeconds = 0;
    double deviceBytes = 0;
    double plainBytes = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString devicePath = dir.filePath(u"device.db"_s);
        {
            local::Database db(devicePath);
            runTask(db.waitForReady());
            sync::SyncConnection connection(db);
            QElapsedTimer timer;
            timer.start();
            runTask(connection.connect(std::make_shared<DownloadOnly>(seeded), options(dir, pageSize)));
            waitUntil([&] { return connection.status().hasSynced(); });
            const double seconds = double(timer.nsecsElapsed()) / 1e9;
            runTask(connection.disconnect());
            syncSeconds += seconds;
            state.SetIterationTime(seconds);
            rows = syncedRows(db);
            deviceBytes += double(fileBytes(devicePath));

            const std::vector<TableRows> tables = rowsOf(db);
            // SQLite's limit: plain prepared inserts of the same rows into the same tables and indexes.
            {
                const QString plainPath = dir.filePath(u"plain.db"_s);
                sqlite3* plain = openBareCopy(plainPath);
                insertSeconds += plainInserts(plain, rawRowsOf(tables));
                sqlite3_close(plain);
                plainBytes += double(fileBytes(plainPath));
            }
            // The same inserts through the program's applier (its connection, binding and statements).
            local::Database fresh(dir.filePath(u"applier.db"_s));
            runTask(fresh.waitForReady());
            timer.restart();
            runTask(fresh.applierTransaction([&tables](local::ApplierContext& context) {
                for (const auto& table : tables) {
                    for (const auto& values : table.rows)
                        context.execute(table.insert, values);
                }
            }));
            applierSeconds += double(timer.nsecsElapsed()) / 1e9;
        }
    }
    const double n = double(state.iterations());
    if (rows < seeded.school.rowCount())
        state.SkipWithError("the device did not receive the whole school");
    state.counters["rows"] = double(rows);
    state.counters["rows_per_s"] = double(rows) / (syncSeconds / n);
    state.counters["inserts_rows_per_s"] = double(rows) / (insertSeconds / n);
    const std::string name = "first sync, " + size + ": ";
    figures[name + "rows on the device"] = double(rows);
    figures[name + "seconds"] = syncSeconds / n;
    figures[name + "rows per second"] = double(rows) / (syncSeconds / n);
    figures[name + "plain sqlite3 inserts, rows per second"] = double(rows) / (insertSeconds / n);
    figures[name + "ratio (plain sqlite3 inserts time / sync time)"] = insertSeconds / syncSeconds;
    figures[name + "the program's applier inserts, rows per second"] = double(rows) / (applierSeconds / n);
    figures[name + "ratio (applier inserts time / sync time)"] = applierSeconds / syncSeconds;
    figures[name + "device file and log left, MB"] = deviceBytes / n / 1e6;
    figures[name + "plain inserts file, MB"] = plainBytes / n / 1e6;
    figures[name + "disk ratio (device / plain)"] = deviceBytes / plainBytes;
    if (!inTable)
        return;
    tableLine("first sync, " + size + " (rows/s)", number(double(rows) / (syncSeconds / n)),
        "plain sqlite3 inserts " + number(double(rows) / (insertSeconds / n)), insertSeconds / syncSeconds, ">= 0.5");
    tableLine("  the program's applier inserts, " + size + " (rows/s)", number(double(rows) / (applierSeconds / n)),
        "plain sqlite3 inserts " + number(double(rows) / (insertSeconds / n)), insertSeconds / applierSeconds, "-");
    tableLine("device disk after a first sync of " + size + " (MB, file + log)", number(deviceBytes / n / 1e6),
        "the same rows without sync bookkeeping " + number(plainBytes / n / 1e6), deviceBytes / plainBytes, "<= 1.5");
}

void FirstSyncOfTheSchool(benchmark::State& state)
{
    const int pupils = int(state.range(0));
    measureFirstSync(state, server(pupils), 0, std::to_string(pupils) + " pupils", true);
}

// The same at 2,000 pupils in answers of 1,000, 5,000 and 10,000 changes.
void FirstSyncByPageSize(benchmark::State& state)
{
    const int pageSize = int(state.range(0));
    measureFirstSync(state, server(2000), pageSize, "2000 pupils, pages of " + std::to_string(pageSize), false);
}

// The first sync of the 2,000-pupil school served from each store, in the same run: the server on PostgreSQL
// against the server on SQLite.
void FirstSyncFromEachStore(benchmark::State& state)
{
    const bool postgresql = state.range(0) == 1;
    if (postgresql && !bench::clusterAtHand()) {
        state.SkipWithError("no PostgreSQL cluster (scripts/bench starts one)");
        return;
    }
    SeededServer* found = nullptr;
    try {
        found = &server(2000, postgresql);
    } catch (const std::exception& error) {
        // A store that refuses the server's SQL ends the figure with its message instead of the run.
        state.SkipWithError(error.what());
        return;
    }
    SeededServer& seeded = *found;
    const std::string size = std::string("2000 pupils served from ") + bench::storeName(postgresql);
    measureFirstSync(state, seeded, 0, size, false);
    figures["first sync, " + size + ": seeding the server, seconds"] = seeded.seedSeconds;
    figures["first sync, " + size + ": the log taking in the seeded rows, seconds"] = seeded.logSeconds;
    if (!postgresql)
        return;
    const double fromSqlite = figures["first sync, 2000 pupils served from SQLite: rows per second"];
    const double fromPostgres = figures["first sync, " + size + ": rows per second"];
    tableLine("first sync, 2000 pupils served from PostgreSQL (rows/s)", number(fromPostgres),
        "served from SQLite " + number(fromSqlite), fromSqlite > 0 ? fromPostgres / fromSqlite : 0, "-");
}

void UploadBurst(benchmark::State& state)
{
    auto& seeded = server();
    session::BackendClient client(
        session::BackendConfig {seeded.url(), QString::fromStdString(seeded.backend->keys().publicKey())},
        std::make_shared<session::InMemorySessionStore>(), session::AuthOptions {.autoRefreshToken = false});
    runTask(client.initialize());
    runTask(client.auth().signInWithPassword(email, password));
    const auto* marks = seeded.school.table(u"mark");
    const QVariantList sample = marks->rows.front();
    const QVariant studentId = sample.at(marks->columns.indexOf(u"student_id"_s));
    const QVariant assessmentId = sample.at(marks->columns.indexOf(u"assessment_id"_s));

    double seconds = 0;
    int round = 0;
    for (auto _ : state) {
        ++round;
        QTemporaryDir dir;
        local::Database db(dir.filePath(u"device.db"_s));
        runTask(db.waitForReady());
        sync::SyncConnection connection(db);
        // A device that holds the school already, then works offline.
        runTask(connection.connect(std::make_shared<DownloadOnly>(seeded), options(dir)));
        waitUntil([&] { return connection.status().hasSynced(); });
        runTask(connection.disconnect());
        for (int i = 0; i < burstWrites; ++i) {
            runTask(db.execute(u"INSERT INTO mark (id, school_id, student_id, assessment_id, score, version) VALUES "
                               "(?, ?, ?, ?, ?, 0)"_s,
                {u"burst-%1-%2"_s.arg(round).arg(i), seeded.school.schoolId, studentId, assessmentId, i % 20}));
        }
        QElapsedTimer timer;
        timer.start();
        runTask(connection.connect(std::make_shared<sync::SupabaseConnector>(client, seeded.url()), options(dir)));
        waitUntil([&] {
            return !connection.status().uploading
                && runTask(db.get(u"SELECT COUNT(*) AS n FROM ps_crud"_s))[u"n"].toInt() == 0;
        });
        const double taken = double(timer.nsecsElapsed()) / 1e9;
        runTask(connection.disconnect());
        seconds += taken;
        state.SetIterationTime(taken);
        const auto stored = seeded.backend->database().read([round](backend::Connection& connection) {
            return connection.scalar("SELECT COUNT(*) FROM mark WHERE id LIKE 'burst-" + std::to_string(round) + "-%'");
        });
        if (!stored || std::get<std::int64_t>(*stored) != burstWrites)
            state.SkipWithError("not every write reached the server");
    }
    const double perRound = seconds / double(state.iterations());
    state.counters["requests_per_s"] = burstWrites / perRound;
    figures["upload burst: seconds for 1,000 writes"] = perRound;
    figures["upload burst: requests per second"] = burstWrites / perRound;
}

} // namespace

BENCHMARK(FirstSyncOfTheSchool)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000);
BENCHMARK(FirstSyncByPageSize)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000);
BENCHMARK(FirstSyncFromEachStore)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("postgresql");
BENCHMARK(UploadBurst)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nfigures\n");
    figures["growth: rate at 2,000 pupils / rate at 500"]
        = figures["first sync, 2000 pupils: rows per second"] / figures["first sync, 500 pupils: rows per second"];
    for (const auto& [name, value] : figures)
        std::printf("  %-60s %12.2f\n", name.c_str(), value);
    for (const auto& line : tableLines)
        std::printf("%s\n", line.c_str());
    return 0;
}
