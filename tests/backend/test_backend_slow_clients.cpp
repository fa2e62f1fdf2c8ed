// No client holds up the others: request heads have a deadline, one address holds only so many connections, a
// body the route would refuse is refused before it is read, and a waiting pull holds no request thread. Each
// attack runs beside another school's requests, timed against the same requests without it in the same run.
#include "support/backend_fixture.h"

#include "server.h"
#include "settings.h"

#include <QElapsedTimer>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace quillora::backend;
using namespace quillora::backend::testing;

namespace {

constexpr int headTimeoutMs = 1000;
constexpr int perAddress = 16;
constexpr int threads = 4;
// Request bytes held at once: over all clients and per address, and the size of the bodies that fill them.
constexpr std::int64_t bufferedBytes = 9 * 1024 * 1024;
constexpr std::int64_t bufferedPerAddress = 6 * 1024 * 1024;
constexpr std::size_t heldBody = 2560 * 1024;
const char* const attackerAddress = "127.0.0.2";

// A raw connection from a chosen local address, for clients no HTTP library would be.
class RawClient {
public:
    RawClient(int port, const char* from)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local {};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &local.sin_addr);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
        sockaddr_in server {};
        server.sin_family = AF_INET;
        server.sin_port = htons(std::uint16_t(port));
        ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0;
    }
    ~RawClient() { ::close(m_fd); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return m_connected; }
    bool send(const std::string& bytes) { return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) > 0; }
    // What the server sent until it closed or `waitMs` passed; `closed` tells which.
    std::string receive(int waitMs, bool& closed)
    {
        std::string received;
        closed = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        for (;;) {
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now())
                      .count();
            if (left <= 0)
                return received;
            pollfd ready {m_fd, POLLIN, 0};
            if (::poll(&ready, 1, int(left)) <= 0)
                return received;
            char buffer[4096];
            const ssize_t count = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (count <= 0) {
                closed = true;
                return received;
            }
            received.append(buffer, std::size_t(count));
        }
    }

private:
    int m_fd = -1;
    bool m_connected = false;
};

int statusOf(const std::string& answer)
{
    return answer.size() > 12 && answer.compare(0, 5, "HTTP/") == 0 ? std::stoi(answer.substr(9, 3)) : 0;
}

} // namespace

class TestBackendSlowClients : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void aHeadPastItsDeadlineIsClosed();
    void oneAddressHoldsOnlySoManyConnections();
    void aBodyIsRefusedBeforeItIsRead_data();
    void aBodyIsRefusedBeforeItIsRead();
    void bodiesHeldAtOnceHaveACeiling_data();
    void bodiesHeldAtOnceHaveACeiling();
    void attackersLeaveOtherSchoolsServed_data();
    void attackersLeaveOtherSchoolsServed();
    void aWaitingPullAnswersOnAWrite();

private:
    // The time of `count` requests of the other school, one after the other: the version and a read of its own.
    qint64 otherSchoolsRequests(int count);
    QJsonObject emptyPull(const std::string& token);

    std::unique_ptr<BackendFixture> m_server;
    std::string m_other; // principal of another school
};

void TestBackendSlowClients::initTestCase()
{
    m_server = std::make_unique<BackendFixture>([](Settings& settings) {
        settings.headTimeoutMs = headTimeoutMs;
        settings.connectionsPerAddress = perAddress;
        settings.threads = threads;
        settings.bufferedBytes = bufferedBytes;
        settings.bufferedBytesPerAddress = bufferedPerAddress;
    });
    const QJsonObject session = m_server->signUp("other@school.test");
    m_other = BackendFixture::token(session);
    m_server->sql("INSERT INTO school (id, name, school_code) VALUES ('B', 'Other', 'BBBBBB');"
                  "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-other', '"
        + BackendFixture::uid(session)
        + "', 'Other');"
          "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES ('r-other', 'B', "
          "'p-other', 'principal', 1);");
}

// A head that trickles in, one header line at a time, is cut at its deadline; before, it held a request thread
// for as long as it kept sending.
void TestBackendSlowClients::aHeadPastItsDeadlineIsClosed()
{
    RawClient slow(m_server->backend().port(), attackerAddress);
    QVERIFY(slow.connected());
    QElapsedTimer timer;
    timer.start();
    QVERIFY(slow.send("GET /app/version HTTP/1.1\r\n"));
    bool closed = false;
    for (int i = 0; i < 40 && !closed; ++i) {
        slow.send("X-Trickle-" + std::to_string(i) + ": x\r\n");
        slow.receive(100, closed);
    }
    QVERIFY(closed);
    QVERIFY2(timer.elapsed() < 3 * headTimeoutMs, qPrintable(QString::number(timer.elapsed())));
    QVERIFY2(timer.elapsed() >= headTimeoutMs - 100, qPrintable(QString::number(timer.elapsed())));
}

// Past its cap an address is refused at once with 503; another address is not.
void TestBackendSlowClients::oneAddressHoldsOnlySoManyConnections()
{
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < perAddress; ++i) {
        held.push_back(std::make_unique<RawClient>(m_server->backend().port(), attackerAddress));
        QVERIFY(held.back()->connected());
    }
    // The server has taken them all before the next one knocks.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            RawClient probe(m_server->backend().port(), attackerAddress);
            bool closed = false;
            const std::string answer = probe.receive(200, closed);
            return closed && statusOf(answer) == 503;
        }(),
        5000);
    RawClient other(m_server->backend().port(), "127.0.0.1");
    QVERIFY(other.send("GET /app/version HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    bool closed = false;
    QCOMPARE(statusOf(other.receive(5000, closed)), 200);
}

// Before a byte of the body is sent: a body above the route's limit answers 413, a body without the public key
// 401. Before, every route read up to 51 MiB first.
void TestBackendSlowClients::aBodyIsRefusedBeforeItIsRead_data()
{
    QTest::addColumn<QString>("head");
    QTest::addColumn<int>("status");
    const std::string key = m_server->publicKey();
    QTest::newRow("a table write above the JSON limit")
        << QString::fromStdString("POST /rest/v1/student HTTP/1.1\r\nHost: x\r\napikey: " + key
               + "\r\nContent-Type: application/json\r\nContent-Length: 40000000\r\n\r\n")
        << 413;
    QTest::newRow("an upload above the object limit") << QString::fromStdString(
        "POST /storage/v1/object/avatars/u/a.png HTTP/1.1\r\nHost: x\r\napikey: " + key
        + "\r\nContent-Length: 900000000\r\n\r\n") << 413;
    QTest::newRow("a chunked body above the limit")
        << QString::fromStdString("POST /rest/v1/student HTTP/1.1\r\nHost: x\r\napikey: " + key
               + "\r\nTransfer-Encoding: chunked\r\n\r\n5000000\r\n" + std::string(5 * 1024 * 1024 + 70000, 'a'))
        << 413;
    QTest::newRow("no public key") << QString::fromStdString(
        "POST /rest/v1/student HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\n")
                                   << 401;
    QTest::newRow("a forged public key") << QString::fromStdString(
        "POST /auth/v1/signup HTTP/1.1\r\nHost: x\r\napikey: e30.e30.x\r\nContent-Length: 1000\r\n\r\n")
                                         << 401;
    QTest::newRow("the key in the query, no body sent") << QString::fromStdString(
        "POST /rest/v1/student?apikey=" + key + " HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\n")
                                                        << 0;
}

void TestBackendSlowClients::aBodyIsRefusedBeforeItIsRead()
{
    QFETCH(QString, head);
    QFETCH(int, status);
    RawClient client(m_server->backend().port(), "127.0.0.1");
    QVERIFY(client.send(head.toStdString()));
    bool closed = false;
    // Nothing comes while a body the route takes is still awaited.
    const std::string answer = client.receive(status ? 5000 : 300, closed);
    QCOMPARE(statusOf(answer), status);
    if (status)
        QVERIFY(answer.find(status == 413 ? "\"54000\"" : "API key") != std::string::npos);
}

// Uploads that are admitted and then held open fill the bytes the server keeps in memory: past an address's share
// or past the total, the next body is refused at once with 503 and a retry time, before a byte of it is read, and
// a closed upload gives its room back. Before, every connection of every address could hold a 51 MiB body.
void TestBackendSlowClients::bodiesHeldAtOnceHaveACeiling_data()
{
    QTest::addColumn<QStringList>("holders"); // the address of each upload held open
    QTest::addColumn<bool>("closed"); // whether they are closed before the next one comes
    QTest::addColumn<QString>("next");
    QTest::addColumn<int>("status"); // 0: admitted, its body awaited
    QTest::newRow("a second upload of one address")
        << QStringList {QStringLiteral("127.0.0.2")} << false << "127.0.0.2" << 0;
    QTest::newRow("a third upload of one address")
        << QStringList {QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.2")} << false << "127.0.0.2" << 503;
    QTest::newRow("another address beside a full one")
        << QStringList {QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.2")} << false << "127.0.0.3" << 0;
    QTest::newRow("past the total, from a fresh address")
        << QStringList {QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3")} << false
        << "127.0.0.4" << 503;
    QTest::newRow("uploads closed give their room back")
        << QStringList {QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.2")} << true << "127.0.0.2" << 0;
}

void TestBackendSlowClients::bodiesHeldAtOnceHaveACeiling()
{
    QFETCH(QStringList, holders);
    QFETCH(bool, closed);
    QFETCH(QString, next);
    QFETCH(int, status);
    const std::string head = "POST /storage/v1/object/avatars/u/a.png HTTP/1.1\r\nHost: x\r\napikey: "
        + m_server->publicKey() + "\r\nContent-Length: " + std::to_string(heldBody) + "\r\n\r\n";
    // A round trip of the server's own, after which it has read what was sent before it.
    const auto settled = [&] { QCOMPARE(m_server->send("GET", "/app/version").status, 200); };
    settled(); // the uploads of the row before are closed
    std::vector<std::unique_ptr<RawClient>> held;
    for (const QString& address : holders) {
        held.push_back(std::make_unique<RawClient>(m_server->backend().port(), qPrintable(address)));
        QVERIFY(held.back()->send(head + std::string(64 * 1024, 'a')));
    }
    settled();
    for (const auto& upload : held) {
        bool gone = false;
        QCOMPARE(statusOf(upload->receive(20, gone)), 0);
        QVERIFY(!gone);
    }
    if (closed) {
        held.clear();
        settled();
    }
    RawClient probe(m_server->backend().port(), qPrintable(next));
    QVERIFY(probe.send(head));
    bool gone = false;
    const std::string answer = probe.receive(status ? 5000 : 300, gone);
    QCOMPARE(statusOf(answer), status);
    if (status) {
        QVERIFY2(answer.find("\"53200\"") != std::string::npos, answer.c_str());
        QVERIFY2(answer.find("Retry-After: ") != std::string::npos, answer.c_str());
    }
}

void TestBackendSlowClients::attackersLeaveOtherSchoolsServed_data()
{
    QTest::addColumn<QString>("attack");
    QTest::newRow("trickled heads from many connections") << "heads";
    QTest::newRow("long-polled pulls of one account") << "pulls";
}

// With more attacking connections than request threads, the other school's requests keep their pace.
void TestBackendSlowClients::attackersLeaveOtherSchoolsServed()
{
    QFETCH(QString, attack);
    constexpr int requests = 150;
    otherSchoolsRequests(3); // connections and statements warmed up
    const qint64 alone = std::max<qint64>(otherSchoolsRequests(requests), 1);
    std::atomic<bool> stop {false};
    std::vector<std::thread> attackers;
    std::atomic<int> started {0};
    std::atomic<int> answered {0}; // pulls answered while the requests ran: none, they wait for news
    if (attack == u"heads") {
        attackers.emplace_back([&] {
            // Four times the threads, each from a fresh connection once the server has cut the last.
            std::vector<std::unique_ptr<RawClient>> clients;
            while (!stop) {
                clients.erase(std::remove_if(clients.begin(), clients.end(),
                                  [](const auto& client) { return !client->send("X-Trickle: x\r\n"); }),
                    clients.end());
                while (clients.size() < std::size_t(4 * threads)) {
                    clients.push_back(std::make_unique<RawClient>(m_server->backend().port(), attackerAddress));
                    clients.back()->send("GET /app/version HTTP/1.1\r\n");
                    ++started;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    } else {
        const QJsonObject first = emptyPull(m_other);
        QJsonObject cursors;
        for (const auto& bucket : first.value(QLatin1String("buckets")).toArray())
            cursors.insert(bucket.toObject().value(QLatin1String("name")).toString(),
                first.value(QLatin1String("checkpoint")).toString());
        const std::string body = text(QJsonObject {{QLatin1String("buckets"), cursors}, {QLatin1String("wait_s"), 10}});
        // Three times the threads, from the address the other school uses too (within its cap).
        for (int i = 0; i < 3 * threads; ++i) {
            attackers.emplace_back([&, body] {
                httplib::Client client("127.0.0.1", m_server->backend().port());
                client.set_read_timeout(60, 0);
                const httplib::Headers headers {
                    {"apikey", m_server->publicKey()}, {"Authorization", "Bearer " + m_other}};
                ++started;
                while (!stop) {
                    client.Post("/sync/v1/pull", headers, body, "application/json");
                    ++answered;
                }
            });
        }
    }
    QTRY_VERIFY_WITH_TIMEOUT(started >= 3 * threads, 10000);
    otherSchoolsRequests(requests); // while the attack sets in (the pulls' first runs)
    answered = 0;
    // The better of two runs beside the attack, against the slower of the runs alone before and after it: a
    // starved server loses whole seconds in both runs, a machine busy with other work only now and then.
    const qint64 during = std::min(otherSchoolsRequests(requests), otherSchoolsRequests(requests));
    const int answeredDuring = answered;
    stop = true;
    if (attack == u"pulls") {
        // A write wakes the waiting pulls, which then end.
        m_server->send("POST", "/rest/v1/level", R"({"school_id":"B","name":"Wake"})", m_other);
    }
    for (auto& attacker : attackers)
        attacker.join();
    const qint64 aloneAfter = otherSchoolsRequests(requests);
    const double ratio = double(during) / double(std::max(alone, aloneAfter));
    qInfo("other school's requests: %lld / %lld ms alone, %lld ms beside the attack (ratio %.2f)", alone, aloneAfter,
        during, ratio);
    QVERIFY2(ratio < 5.0, qPrintable(QString::number(ratio)));
    QCOMPARE(answeredDuring, 0);
}

// A waiting pull is answered as soon as a write reaches its buckets, with the write, not at its deadline.
void TestBackendSlowClients::aWaitingPullAnswersOnAWrite()
{
    const QJsonObject first = emptyPull(m_other);
    QJsonObject cursors;
    for (const auto& bucket : first.value(QLatin1String("buckets")).toArray())
        cursors.insert(bucket.toObject().value(QLatin1String("name")).toString(),
            first.value(QLatin1String("checkpoint")).toString());
    const std::string body = text(QJsonObject {{QLatin1String("buckets"), cursors}, {QLatin1String("wait_s"), 20}});
    std::atomic<qint64> answeredAfter {-1};
    std::atomic<int> changes {-1};
    QElapsedTimer timer;
    timer.start();
    std::thread waiting([&] {
        httplib::Client client("127.0.0.1", m_server->backend().port());
        client.set_read_timeout(60, 0);
        const auto reply = client.Post("/sync/v1/pull",
            {{"apikey", m_server->publicKey()}, {"Authorization", "Bearer " + m_other}}, body, "application/json");
        if (reply && reply->status == 200)
            changes = int(QJsonDocument::fromJson(QByteArray::fromStdString(reply->body))
                              .object()
                              .value(QLatin1String("changes"))
                              .toArray()
                              .size());
        answeredAfter = timer.elapsed();
    });
    QCOMPARE(m_server->send("POST", "/rest/v1/level", R"({"school_id":"B","name":"News"})", m_other).status, 201);
    waiting.join();
    QVERIFY(changes >= 1);
    QVERIFY2(answeredAfter < 5000, qPrintable(QString::number(answeredAfter.load())));
}

qint64 TestBackendSlowClients::otherSchoolsRequests(int count)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        const Reply version = m_server->send("GET", "/app/version");
        const Reply read = m_server->send("GET", "/rest/v1/school?select=id", {}, m_other);
        [&] {
            QCOMPARE(version.status, 200);
            QCOMPARE(read.status, 200);
        }();
    }
    return timer.elapsed();
}

QJsonObject TestBackendSlowClients::emptyPull(const std::string& token)
{
    return m_server->send("POST", "/sync/v1/pull", R"({"buckets":{}})", token).object();
}

QTEST_GUILESS_MAIN(TestBackendSlowClients)
#include "test_backend_slow_clients.moc"
