// The error reporter: the rows it inserts into client_error_log on the local server, the clipped stack trace,
// a write's column names in place of its values, and failures that stay in the debug log.
#include "core/async/run_task.h"
#include "core/session/backend_client.h"
#include "core/session/session_store.h"
#include "data/error_log/error_reporter.h"

#include "support/backend_fixture.h"

#include "db/database.h"
#include "server.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using backend::testing::BackendFixture;
using error_log::ErrorReporter;

namespace {

// Collects the debug lines of the reporter while it lives.
class DebugLines {
public:
    // The list is shared and outlives each collector, so it is emptied first; otherwise lines from
    // an earlier collector would count towards the next test's totals.
    DebugLines()
    {
        lines().clear();
        // The previous handler is kept for the destructor to put back. Until then nothing is
        // passed on to it, so messages that do not begin with "error reporter" are dropped rather
        // than printed.
        m_previous = qInstallMessageHandler(&DebugLines::handle);
    }
    ~DebugLines() { qInstallMessageHandler(m_previous); }
    // Static because a Qt message handler is a plain function pointer and carries no object
    // through which handle() could reach a member list.
    static QStringList& lines()
    {
        static QStringList collected;
        return collected;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        if (message.startsWith(u"error reporter"_s))
            lines() << message;
    }
    QtMessageHandler m_previous = nullptr;
};

// Each client gets its own in-memory session store, so no sign-in carries over from one client to
// another. It starts signed out until a test signs it in.
std::unique_ptr<session::BackendClient> clientFor(const QUrl& url, const std::string& key)
{
    return std::make_unique<session::BackendClient>(session::BackendConfig {url, QString::fromStdString(key)},
        std::make_shared<session::InMemorySessionStore>(), session::AuthOptions {.autoRefreshToken = false});
}

} // namespace

class TestErrorReporter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Qt Test runs this before each test function and each data row, so the row counts below cover
    // only what the current test reported.
    void init();
    void clip_data();
    void clip();
    void columnsOnly_data();
    void columnsOnly();
    void appErrorRow();
    void discardedWriteRow();
    void signedOutStillReports();
    void offlineOnlyLogs();

private:
    // The rows of client_error_log on the server, oldest first.
    QList<QJsonObject> serverRows();

    // Declared before the client so that it is destroyed after it: the client goes first while its
    // server still exists.
    std::unique_ptr<BackendFixture> m_server;
    std::unique_ptr<session::BackendClient> m_client;
    QString m_userId;
};

void TestErrorReporter::initTestCase()
{
    m_server = std::make_unique<BackendFixture>();
    // Kept because the reports of the signed-in client must carry this id in auth_user_id.
    m_userId = QString::fromStdString(BackendFixture::uid(m_server->signUp("reporter@errors.local")));
    m_client = clientFor(QUrl(QString::fromStdString(m_server->backend().baseUrl())), m_server->publicKey());
    async::runTask(m_client->initialize());
    // The sign-in is shared by the tests that use m_client. signUp() above was given only the
    // address, so this password has to be the one the fixture assigns.
    async::runTask(m_client->auth().signInWithPassword(u"reporter@errors.local"_s, u"secret-pass"_s));
}

void TestErrorReporter::init()
{
    m_server->sql("DELETE FROM client_error_log");
}

QList<QJsonObject> TestErrorReporter::serverRows()
{
    // payload is a json column on the server: the text arrives as a JSON string.
    const std::string select
        = "SELECT json_object('kind', kind, 'auth_user_id', auth_user_id, 'person_id', person_id, "
          "'school_id', school_id, 'table_name', table_name, 'op', op, 'row_id', row_id, 'code', "
          "code, 'message', message, 'detail', detail, 'payload', json_extract(payload, '$'), 'platform', platform, "
          "'app_version', app_version) FROM client_error_log ORDER BY rowid";
    // Each table row comes back as one JSON text built by SQLite, in which an SQL NULL becomes a
    // JSON null. That lets the tests compare a whole row with a single expected object.
    return m_server->backend().database().read([&](backend::Connection& connection) {
        QList<QJsonObject> rows;
        auto statement = connection.prepare(select);
        while (statement.step())
            rows << QJsonDocument::fromJson(QByteArray::fromStdString(statement.text(0))).object();
        return rows;
    });
}

void TestErrorReporter::clip_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("sentLength"); // -1: none
    QTest::addColumn<bool>("ellipsis");

    // A length of -1 stands for no trace at all, which must stay distinct from the empty trace of
    // the next row: the first yields no value, the second an empty string.
    QTest::newRow("none") << -1 << -1 << false;
    QTest::newRow("empty") << 0 << 0 << false;
    QTest::newRow("exactly 400") << 400 << 400 << false;
    // One character too many is cut to 400 and gains the ellipsis, giving 401 again. The size
    // alone therefore cannot show that anything was cut, which is why the ellipsis has its own
    // column.
    QTest::newRow("401") << 401 << 401 << true;
    QTest::newRow("1,000") << 1000 << 401 << true;
}

void TestErrorReporter::clip()
{
    QFETCH(int, length);
    QFETCH(int, sentLength);
    QFETCH(bool, ellipsis);

    QString trace;
    // The letters cycle from a to z, so text taken from the wrong place in the trace would not
    // match its beginning. A length of -1 skips the loop.
    for (int i = 0; i < length; ++i)
        trace += QChar(u'a' + i % 26);
    const auto clipped = ErrorReporter::_clip(length < 0 ? std::nullopt : std::optional(trace));
    QCOMPARE(clipped.has_value(), sentLength >= 0);
    // The "none" row ends here, since the checks below dereference the value.
    if (!clipped)
        return;
    QCOMPARE(clipped->size(), sentLength);
    QCOMPARE(clipped->endsWith(QChar(0x2026)), ellipsis);
    // Without its ellipsis the clipped text must be the start of the trace: for 1,000 characters,
    // the first 400.
    QVERIFY(trace.startsWith(ellipsis ? clipped->chopped(1) : *clipped));
}

void TestErrorReporter::columnsOnly_data()
{
    QTest::addColumn<QString>("payload"); // "<none>": no payload
    QTest::addColumn<QString>("sent"); // "<null>": none

    QTest::newRow("none") << u"<none>"_s << u"<null>"_s;
    // An empty payload counts as no payload, unlike an empty trace, which _clip() keeps as an
    // empty string.
    QTest::newRow("empty") << QString() << u"<null>"_s;
    QTest::newRow("names sorted") << u"{name: Ada, score: 12, id: m1}"_s << u"columns: id, name, score"_s;
    // The names are found by their colon, so "see" inside the value of note is listed as a column
    // too. The rest of the value, "page 2", does not get through.
    QTest::newRow("a value with a colon") << u"{note: see: page 2, id: m1}"_s << u"columns: id, note, see"_s;
    // The order is by character code: Z (0x5A), then the underscore (0x5F), then the small
    // letters. The second b adds nothing, and x comes from the value "x: 1".
    QTest::newRow("repeats once, upper case first")
        << u"{b: x: 1, Zed: 2, b: 3, _a: 4}"_s << u"columns: Zed, _a, b, x"_s;
    // A payload without any recognisable name still leaves a trace in the row, so it can be told
    // apart from a write that had no payload.
    QTest::newRow("nothing matches") << u"[1, 2, 3]"_s << u"columns unavailable"_s;
}

void TestErrorReporter::columnsOnly()
{
    QFETCH(QString, payload);
    QFETCH(QString, sent);

    const auto columns = ErrorReporter::_columnsOnly(payload == u"<none>" ? std::nullopt : std::optional(payload));
    QCOMPARE(columns.value_or(u"<null>"_s), sent);
}

void TestErrorReporter::appErrorRow()
{
    // Long enough to be clipped: the expected detail below is 400 of these and the ellipsis.
    const QString trace = QString(1000, u'x');
    async::runTask(
        ErrorReporter(*m_client).reportAppError(std::make_exception_ptr(std::runtime_error("widget exploded")), trace));
    async::runTask(
        ErrorReporter(*m_client).reportAppError(std::make_exception_ptr(std::runtime_error("no trace")), std::nullopt));

    const auto rows = serverRows();
    QCOMPARE(rows.size(), 2);
    const QJsonObject expected {{u"kind"_s, u"app_error"_s}, {u"auth_user_id"_s, m_userId},
        {u"person_id"_s, QJsonValue::Null}, {u"school_id"_s, QJsonValue::Null}, {u"table_name"_s, QJsonValue::Null},
        {u"op"_s, QJsonValue::Null}, {u"row_id"_s, QJsonValue::Null}, {u"code"_s, QJsonValue::Null},
        {u"message"_s, u"widget exploded"_s}, {u"detail"_s, QString(400, u'x') + QChar(0x2026)},
        {u"payload"_s, QJsonValue::Null}, {u"platform"_s, ErrorReporter::_platform()}, {u"app_version"_s, u"dev"_s}};
    // The first report has finished before the second starts, so it is the first row by rowid.
    QCOMPARE(rows[0], expected);
    QCOMPARE(rows[1][u"message"_s], u"no trace"_s);
    // The comparison is with an explicit null: a key absent from the object would give an
    // undefined value, which is not equal to it.
    QCOMPARE(rows[1][u"detail"_s], QJsonValue(QJsonValue::Null));
#ifdef Q_OS_WIN
    QCOMPARE(ErrorReporter::_platform(), u"windows"_s);
#endif
}

void TestErrorReporter::discardedWriteRow()
{
    // The detail is stored as given, but the payload is reduced to its sorted column names. The 12
    // and "below" must not reach the server, while "see" does because a colon follows it.
    async::runTask(ErrorReporter(*m_client).reportDiscardedWrite(u"23505"_s, u"duplicate key"_s, u"UpdateType.put"_s,
        u"m7"_s, u"mark"_s,
        {.detail = u"Key (id)=(m7) already exists."_s, .payload = u"{score: 12, remark: see: below, id: m7}"_s}));
    // A stuck queue, as the connector reports it: no detail, no payload.
    async::runTask(ErrorReporter(*m_client).reportDiscardedWrite(
        u"unhandled"_s, u"Upload is failing and being retried: boom"_s, u"retrying"_s, QString(), u"upload_queue"_s));

    const auto rows = serverRows();
    QCOMPARE(rows.size(), 2);
    const QJsonObject expected {{u"kind"_s, u"sync_discard"_s}, {u"auth_user_id"_s, m_userId},
        {u"person_id"_s, QJsonValue::Null}, {u"school_id"_s, QJsonValue::Null}, {u"table_name"_s, u"mark"_s},
        {u"op"_s, u"UpdateType.put"_s}, {u"row_id"_s, u"m7"_s}, {u"code"_s, u"23505"_s},
        {u"message"_s, u"duplicate key"_s}, {u"detail"_s, u"Key (id)=(m7) already exists."_s},
        {u"payload"_s, u"columns: id, remark, score, see"_s}, {u"platform"_s, ErrorReporter::_platform()},
        {u"app_version"_s, u"dev"_s}};
    QCOMPARE(rows[0], expected);
    QCOMPARE(rows[1][u"table_name"_s], u"upload_queue"_s);
    // The missing row id was passed as a null QString and arrives as an empty string, whereas the
    // omitted detail and payload arrive as JSON nulls.
    QCOMPARE(rows[1][u"row_id"_s], u""_s);
    QCOMPARE(rows[1][u"detail"_s], QJsonValue(QJsonValue::Null));
    QCOMPARE(rows[1][u"payload"_s], QJsonValue(QJsonValue::Null));
}

void TestErrorReporter::signedOutStillReports()
{
    const auto signedOut
        = clientFor(QUrl(QString::fromStdString(m_server->backend().baseUrl())), m_server->publicKey());
    // Initialised but never signed in, so its requests carry no user. Both kinds of report must
    // still be inserted, with a null auth_user_id.
    async::runTask(signedOut->initialize());
    async::runTask(ErrorReporter(*signedOut).reportAppError(std::make_exception_ptr(std::runtime_error("a")), {}));
    async::runTask(ErrorReporter(*signedOut).reportDiscardedWrite(u"c"_s, u"m"_s, u"o"_s, u"r"_s, u"t"_s));

    const auto rows = serverRows();
    QCOMPARE(rows.size(), 2);
    for (const QJsonObject& row : rows)
        QCOMPARE(row[u"auth_user_id"_s], QJsonValue(QJsonValue::Null));
}

void TestErrorReporter::offlineOnlyLogs()
{
    // A port nobody listens on.
    const auto offline = clientFor(QUrl(u"http://127.0.0.1:9"_s), m_server->publicKey());
    // Bounds the wait if the connection attempt hangs instead of being refused at once.
    offline->setTimeout(std::chrono::seconds(2));
    const DebugLines log;

    // Awaited: completes normally.
    async::runTask(ErrorReporter(*offline).reportAppError(std::make_exception_ptr(std::runtime_error("a")), {}));
    // Compared without polling, because the awaited report has already failed and logged by the
    // time runTask() returns.
    QCOMPARE(log.lines().size(), 1);
    QVERIFY2(log.lines()[0].startsWith(u"error reporter could not report: "_s), qPrintable(log.lines()[0]));

    // The hooks of the start-up and the connector: they return at once and the failure reaches only the log.
    const auto owned = std::shared_ptr<session::BackendClient>(
        clientFor(QUrl(u"http://127.0.0.1:9"_s), m_server->publicKey()).release());
    const error_log::AppErrorReport report = error_log::appErrorReporter(owned);
    report(std::make_exception_ptr(std::runtime_error("b")), u"trace"_s);
    // A reporter made without a client must still be callable.
    error_log::appErrorReporter(nullptr)(std::make_exception_ptr(std::runtime_error("c")), {});
    const auto connectorReport = error_log::discardedWriteReporter(*offline);
    // The hook accepts a type declared here, so it goes by the member names. The first five are
    // all QString and are filled by position below, so a changed order would still compile but mix
    // them up.
    struct Write {
        QString code, message, op, rowId, table;
        std::optional<QString> detail, payload;
    };
    connectorReport(Write {u"c"_s, u"m"_s, u"o"_s, u"r"_s, u"t"_s, std::nullopt, u"{a: 1}"_s});
    // Polled because the hooks return before their requests have failed. Three lines are the
    // awaited report, the report of "b" and the connector's write, which leaves none for the
    // reporter without a client.
    QTRY_COMPARE_WITH_TIMEOUT(log.lines().size(), 3, 10000);
    QVERIFY(serverRows().isEmpty());
}

QTEST_MAIN(TestErrorReporter)
#include "test_error_reporter.moc"
