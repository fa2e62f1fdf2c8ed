// Several quillora-backend processes on one PostgreSQL database and one data folder: who may share the folder,
// and two real server processes serving the same school under load until one of them is killed.
#include "support/scratch_postgres.h"

#include "auth/auth_service.h"
#include "data_folder_lock.h"
#include "db/database.h"
#include "keys.h"
#include "server.h"
#include "settings.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <map>
#include <random>
#include <set>
#include <thread>

using namespace quillora::backend;

namespace {

constexpr int clientCount = 50;
constexpr auto loadTime = std::chrono::seconds(10);
const std::string password = "process-pass";

std::string teacherEmail(int client)
{
    return "teacher" + std::to_string(client) + "@processes.test";
}

QJsonObject objectOf(const httplib::Result& reply)
{
    return reply ? QJsonDocument::fromJson(QByteArray::fromStdString(reply->body)).object() : QJsonObject();
}

QJsonArray arrayOf(const httplib::Result& reply)
{
    return reply ? QJsonDocument::fromJson(QByteArray::fromStdString(reply->body)).array() : QJsonArray();
}

// One quillora-backend program serving a database from a data folder, on a port it picks and announces.
class ServerProcess {
public:
    ServerProcess(const std::string& folder, const std::string& database)
    {
        const char* program = std::getenv("QUILLORA_BACKEND");
        m_process.setProgram(QString::fromLocal8Bit(program ? program : ""));
        m_process.setArguments({QStringLiteral("--data"), QString::fromStdString(folder), QStringLiteral("--database"),
            QString::fromStdString(database), QStringLiteral("--port"), QStringLiteral("0")});
        m_process.start();
        const QRegularExpression listening(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)"));
        QElapsedTimer waited;
        waited.start();
        while (m_port == 0 && waited.elapsed() < 30000 && m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(200);
            m_said += m_process.readAllStandardError();
            const auto match = listening.match(QString::fromUtf8(m_said));
            if (match.hasMatch())
                m_port = match.captured(1).toInt();
        }
    }
    ~ServerProcess()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            kill();
    }

    int port() const { return m_port; }
    QByteArray said() const { return m_said; }
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

private:
    QProcess m_process;
    QByteArray m_said;
    int m_port = 0;
};

// What one client was told was stored: the marks it inserted, and for each mark the scores it may hold now (the
// last one acknowledged, and any sent after it whose answer never came).
struct ClientLedger {
    std::vector<std::string> inserted;
    std::map<std::string, std::set<int>> possibleScores;
    int requests = 0;
    int failures = 0;
    std::string firstFailure;
};

httplib::Headers headersFor(const std::string& publicKey, const std::string& token)
{
    return {{"apikey", publicKey}, {"Authorization", "Bearer " + token}};
}

std::string signIn(httplib::Client& client, const std::string& publicKey, int index)
{
    const auto reply = client.Post("/auth/v1/token?grant_type=password", {{"apikey", publicKey}},
        R"({"email":")" + teacherEmail(index) + R"(","password":")" + password + R"("})", "application/json");
    return objectOf(reply).value(QLatin1String("access_token")).toString().toStdString();
}

// Reads and writes of one teacher, as fast as answers come, until `until`; once its server is gone (`gone`), a
// request that gets no answer ends the client.
ClientLedger runClient(httplib::Client& client, const std::string& publicKey, const std::string& token, int index,
    std::chrono::steady_clock::time_point until, const std::atomic<bool>& gone)
{
    ClientLedger ledger;
    const httplib::Headers headers = headersFor(publicKey, token);
    std::mt19937 random(unsigned(index) * 7919u + 3u);
    std::vector<std::string> mine;
    for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
        const int kind = int(random() % 10);
        const bool wasGone = gone.load();
        httplib::Result reply {nullptr, httplib::Error::Unknown};
        std::string updated;
        int score = 0;
        if (kind < 5 || (mine.empty() && kind >= 8)) {
            reply = client.Get("/rest/v1/student?select=id,first_name&school_id=eq.S&order=id&limit=20&offset="
                    + std::to_string((random() % 5) * 20),
                headers);
        } else if (kind < 8) {
            const std::string id = "m-" + std::to_string(index) + "-" + std::to_string(i);
            httplib::Headers upsert = headers;
            upsert.emplace("Prefer", "resolution=merge-duplicates");
            ledger.possibleScores[id].insert(10);
            reply = client.Post("/rest/v1/mark", upsert,
                R"({"id":")" + id + R"(","school_id":"S","student_id":"st)" + std::to_string(random() % 100)
                    + R"(","score":10,"remark":"client )" + std::to_string(index) + R"(","version":0})",
                "application/json");
            if (reply && reply->status == 201) {
                mine.push_back(id);
                ledger.inserted.push_back(id);
                ledger.possibleScores[id] = {10};
            }
        } else {
            updated = mine[random() % mine.size()];
            score = int(random() % 21);
            ledger.possibleScores[updated].insert(score);
            reply = client.Patch("/rest/v1/mark?id=eq." + updated, headers,
                R"({"score":)" + std::to_string(score) + "}", "application/json");
            if (reply && reply->status < 300)
                ledger.possibleScores[updated] = {score};
        }
        ++ledger.requests;
        if (!reply && (wasGone || gone.load()))
            break;
        if (!reply || reply->status >= 300) {
            ++ledger.failures;
            if (ledger.firstFailure.empty())
                ledger.firstFailure = reply ? std::to_string(reply->status) + " " + reply->body
                                            : "no answer: " + httplib::to_string(reply.error());
        }
    }
    return ledger;
}

} // namespace

class TestBackendServerProcesses : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void whoSharesTheDataFolder_data();
    void whoSharesTheDataFolder();
    void twoServersOnOneDatabase();
};

// A folder that holds a SQLite store serves one server alone; servers of a database elsewhere share theirs.
void TestBackendServerProcesses::whoSharesTheDataFolder_data()
{
    QTest::addColumn<bool>("firstKeepsItsStoreThere");
    QTest::addColumn<bool>("secondKeepsItsStoreThere");
    QTest::addColumn<bool>("shared");
    QTest::newRow("two servers on one database") << false << false << true;
    QTest::newRow("two SQLite servers") << true << true << false;
    QTest::newRow("a SQLite server, then a database's") << true << false << false;
    QTest::newRow("a database's server, then a SQLite one") << false << true << false;
}

void TestBackendServerProcesses::whoSharesTheDataFolder()
{
    QFETCH(bool, firstKeepsItsStoreThere);
    QFETCH(bool, secondKeepsItsStoreThere);
    QFETCH(bool, shared);
    const QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const std::filesystem::path path = folder.path().toStdString();
    const auto use = [](bool inside) { return inside ? FolderUse::storeInside : FolderUse::storeElsewhere; };
    const DataFolderLock first(path, use(firstKeepsItsStoreThere));
    try {
        const DataFolderLock second(path, use(secondKeepsItsStoreThere));
        QVERIFY2(shared, "a second server took a folder it may not share");
    } catch (const std::runtime_error& error) {
        QVERIFY2(!shared, error.what());
        QVERIFY2(std::string(error.what()).find(path.string()) != std::string::npos, error.what());
    }
}

// 50 teachers spread over two server processes on one database and one data folder for 10 s, reading pupils and
// inserting and changing their marks; then one process is killed while its clients are still sending. Every write
// either process acknowledged is there and readable through the other, with the score last acknowledged (or one
// sent later whose answer was lost with the process). Before the load: a write through one process is read and
// synced through the other, a waiting pull of one answering at once, and a session signed out through one is
// refused by the other.
void TestBackendServerProcesses::twoServersOnOneDatabase()
{
    quillora::test::ScratchPostgres database;
    if (!database.available())
        QSKIP("needs the PostgreSQL cluster of scripts/with-postgres");
    QVERIFY2(std::getenv("QUILLORA_BACKEND"), "QUILLORA_BACKEND names the server program");
    const QTemporaryDir folder;
    QVERIFY(folder.isValid());
    Settings settings;
    settings.dataDir = folder.path().toStdString();
    settings.database = database.url();
    settings.port = 0;
    settings.passwordCost = {1, 8192};
    std::string publicKey;
    {
        // The school: 100 pupils and 50 teachers, written by a third server on the same folder that ends first.
        Backend seeding(settings);
        publicKey = seeding.keys().publicKey();
        seeding.database().write([](Connection& connection) {
            connection.exec("INSERT INTO school (id, name) VALUES ('S', 'Two Servers School')");
            for (int p = 0; p < 100; ++p)
                connection
                    .prepare("INSERT INTO student (id, school_id, first_name, last_name, status) VALUES (?1, 'S', "
                             "?2, 'Pupil', 'enrolled')")
                    .bindAll({"st" + std::to_string(p), "Name" + std::to_string(p)})
                    .run();
        });
        for (int c = 0; c < clientCount; ++c) {
            const std::string uid = seeding.auth().createConfirmedUser(teacherEmail(c), password);
            seeding.database().write([&](Connection& connection) {
                connection.prepare("INSERT INTO person (id, auth_user_id, full_name) VALUES (?1, ?2, ?3)")
                    .bindAll({"p" + std::to_string(c), uid, "Teacher " + std::to_string(c)})
                    .run();
                connection
                    .prepare("INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES (?1, "
                             "'S', ?2, 'teacher', 1)")
                    .bindAll({"r" + std::to_string(c), "p" + std::to_string(c)})
                    .run();
            });
        }
    }
    ServerProcess one(settings.dataDir.string(), database.url());
    ServerProcess other(settings.dataDir.string(), database.url());
    QVERIFY2(one.port() > 0, one.said().constData());
    QVERIFY2(other.port() > 0, other.said().constData());

    // A write through one, read and synced through the other.
    httplib::Client toOne("127.0.0.1", one.port());
    httplib::Client toOther("127.0.0.1", other.port());
    toOther.set_read_timeout(60, 0);
    const std::string token = signIn(toOne, publicKey, 0);
    QVERIFY(!token.empty());
    const httplib::Headers headers = headersFor(publicKey, token);
    const QJsonObject first = objectOf(toOther.Post("/sync/v1/pull", headers, "{}", "application/json"));
    QJsonObject cursors;
    for (const QJsonValue bucket : first.value(QLatin1String("buckets")).toArray())
        cursors.insert(
            bucket.toObject().value(QLatin1String("name")).toString(), first.value(QLatin1String("checkpoint")));
    QVERIFY2(!cursors.isEmpty(), QJsonDocument(first).toJson().constData());
    QElapsedTimer pullTime;
    pullTime.start();
    auto waitingPull = std::async(std::launch::async, [&] {
        const QJsonObject body {{QLatin1String("buckets"), cursors}, {QLatin1String("wait_s"), 30}};
        return toOther.Post("/sync/v1/pull", headers, QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(),
            "application/json");
    });
    // The other process's pull cannot be watched from here: the write follows once it has had time to wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    httplib::Headers upsert = headers;
    upsert.emplace("Prefer", "resolution=merge-duplicates");
    const auto written = toOne.Post("/rest/v1/mark", upsert,
        R"({"id":"across","school_id":"S","student_id":"st1","score":17,"remark":"across","version":0})",
        "application/json");
    QVERIFY2(written && written->status == 201, written ? written->body.c_str() : "no answer");
    const auto pulled = waitingPull.get();
    QVERIFY2(pulled && pulled->status == 200, pulled ? pulled->body.c_str() : "no answer");
    QVERIFY2(pullTime.elapsed() < 10000, "the waiting pull answered only at its deadline");
    bool synced = false;
    for (const QJsonValue change : objectOf(pulled).value(QLatin1String("changes")).toArray())
        synced = synced || change.toObject().value(QLatin1String("id")).toString() == u"across";
    QVERIFY2(synced, pulled->body.c_str());
    const QJsonArray read = arrayOf(toOther.Get("/rest/v1/mark?select=score&id=eq.across", headers));
    QCOMPARE(read.size(), 1);
    QCOMPARE(read.first().toObject().value(QLatin1String("score")).toDouble(), 17.0);

    // A session signed out through one is refused by the other.
    const std::string leaving = signIn(toOne, publicKey, 1);
    const auto status = [&] {
        const auto reply = toOther.Get("/auth/v1/user", headersFor(publicKey, leaving));
        return reply ? reply->status : 0;
    };
    QCOMPARE(status(), 200);
    const auto signedOut
        = toOne.Post("/auth/v1/logout?scope=local", headersFor(publicKey, leaving), "", "application/json");
    QVERIFY(signedOut && signedOut->status == 204);
    QTRY_COMPARE_WITH_TIMEOUT(status(), 403, 3000);

    // The load, then the kill.
    std::vector<std::unique_ptr<httplib::Client>> clients;
    std::vector<std::string> tokens(clientCount);
    for (int c = 0; c < clientCount; ++c) {
        auto client = std::make_unique<httplib::Client>("127.0.0.1", c % 2 ? other.port() : one.port());
        client->set_keep_alive(true);
        client->set_tcp_nodelay(true);
        client->set_read_timeout(30, 0);
        tokens[std::size_t(c)] = signIn(*client, publicKey, c);
        QVERIFY2(!tokens[std::size_t(c)].empty(), teacherEmail(c).c_str());
        clients.push_back(std::move(client));
    }
    std::atomic<bool> otherGone = false;
    const std::atomic<bool> oneStays = false;
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::future<ClientLedger>> running;
    for (int c = 0; c < clientCount; ++c) {
        const bool onOther = c % 2 == 1;
        // The clients of the killed process keep sending past the kill; the survivor's a moment longer still.
        const auto until = started + loadTime + std::chrono::seconds(onOther ? 1 : 2);
        running.push_back(std::async(std::launch::async, [&, c, onOther, until] {
            return runClient(
                *clients[std::size_t(c)], publicKey, tokens[std::size_t(c)], c, until, onOther ? otherGone : oneStays);
        }));
    }
    std::this_thread::sleep_until(started + loadTime);
    otherGone = true;
    other.kill();
    std::vector<ClientLedger> ledgers;
    for (auto& client : running)
        ledgers.push_back(client.get());

    int requests = 0;
    int inserted = 0;
    for (int c = 0; c < clientCount; ++c) {
        const ClientLedger& ledger = ledgers[std::size_t(c)];
        requests += ledger.requests;
        inserted += int(ledger.inserted.size());
        QVERIFY2(ledger.failures == 0, (teacherEmail(c) + ": " + ledger.firstFailure).c_str());
        // Everything the client was told was stored, read back through the survivor with the client's own token.
        std::map<std::string, int> stored;
        for (int offset = 0;; offset += 1000) {
            const auto page = toOne.Get("/rest/v1/mark?select=id,score&remark=eq.client%20" + std::to_string(c)
                    + "&order=id&limit=1000&offset=" + std::to_string(offset),
                headersFor(publicKey, tokens[std::size_t(c)]));
            QVERIFY2(page && page->status == 200, page ? page->body.c_str() : "no answer from the survivor");
            const QJsonArray rows = arrayOf(page);
            for (const QJsonValue row : rows)
                stored[row.toObject().value(QLatin1String("id")).toString().toStdString()]
                    = int(row.toObject().value(QLatin1String("score")).toDouble());
            if (rows.size() < 1000)
                break;
        }
        for (const auto& id : ledger.inserted) {
            const auto found = stored.find(id);
            QVERIFY2(found != stored.end(), ("acknowledged and missing: " + id).c_str());
            QVERIFY2(ledger.possibleScores.at(id).contains(found->second),
                ("mark " + id + " holds " + std::to_string(found->second)).c_str());
        }
    }
    qInfo("%d requests over both servers, %d marks inserted and found again", requests, inserted);
    QVERIFY(inserted > clientCount);
}

QTEST_GUILESS_MAIN(TestBackendServerProcesses)
#include "test_backend_server_processes.moc"
