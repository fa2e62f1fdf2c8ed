// The product service client: where it calls, what it sends, and how answers and refusals come back.
#include "core/async/run_task.h"
#include "core/product/product_service_client.h"
#include "core/product/product_service_error.h"
#include "core/session/backend_error.h"

#include "support/fake_backend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using product::HttpProductServiceClient;
using product::ProductServiceConfig;

// Two parts are covered: how the base address is chosen from environment, settings and backend,
// and how HttpProductServiceClient talks to a FakeBackend. runTask waits for the client's task and
// either returns its value or throws its exception.
class TestProductService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void address_data();
    void address();
    void requests();
    void answers_data();
    void answers();
    void noAnswer();
};

void TestProductService::address_data()
{
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("expected");
    const QString backend = u"http://127.0.0.1:54321"_s;
    QTest::newRow("the environment first")
        << u"https://svc.example.org/"_s << u"http://other"_s << u"https://svc.example.org"_s;
    QTest::newRow("then the setting") << QString() << u"https://api.example.org/base/"_s
                                      << u"https://api.example.org/base"_s;
    // Neither text is a web address: one has the scheme ftp, the other has none. Each candidate is
    // judged in turn, so the search passes both and ends at the backend's address.
    QTest::newRow("an unusable address is passed over") << u"ftp://files"_s << u"not a url"_s << backend;
    QTest::newRow("else the backend's address") << QString() << QString() << backend;
}

void TestProductService::address()
{
    QFETCH(QString, environment);
    QFETCH(QString, setting);
    QFETCH(QString, expected);
    const QTemporaryDir dir;
    // An ini file in a temporary folder keeps the settings of the person running the test out of
    // the result.
    QSettings settings(dir.filePath(u"settings.ini"_s), QSettings::IniFormat);
    if (!setting.isEmpty())
        settings.setValue(u"product/url"_s, setting);
    // A default-constructed process environment is empty, so variables set on the machine cannot
    // leak in. Empty columns leave the variable or the setting unset rather than storing an empty
    // text.
    QProcessEnvironment env;
    if (!environment.isEmpty())
        env.insert(u"QUILLORA_PRODUCT_URL"_s, environment);
    // The backend's address is passed with a closing slash while the table expects it without, so
    // the fallback is trimmed like the other two sources.
    const ProductServiceConfig config
        = ProductServiceConfig::resolve(settings, env, QUrl(u"http://127.0.0.1:54321/"_s));
    QCOMPARE(config.baseUrl.toString(), expected);
    QCOMPARE(config.urlOf(u"/registration/complete"_s).toString(), expected + u"/registration/complete"_s);
}

void TestProductService::requests()
{
    FakeBackend server;
    server.on("POST", "/registration/complete",
        [](const FakeBackend::Request&) { return FakeBackend::json(200, R"({"school_code":"GHS-1"})"); });
    server.on("POST", "/auth/resolve-login",
        [](const FakeBackend::Request&) { return FakeBackend::json(200, R"({"email":"a@b.cm"})"); });
    HttpProductServiceClient client(ProductServiceConfig {server.url()});

    // No body but a token: the request must carry the bearer header and still name JSON as its
    // content type, with nothing in the body.
    const QJsonValue completed = async::runTask(client.post(u"/registration/complete"_s, std::nullopt, u"tok"_s));
    QCOMPARE(completed.toObject().value("school_code"_L1).toString(), u"GHS-1"_s);
    // value(0) gives an empty request if none arrived, so a missing call shows as a failed
    // comparison rather than an index out of range.
    const FakeBackend::Request withToken = server.requestsTo("/registration/complete").value(0);
    QCOMPARE(withToken.method, QByteArray("POST"));
    QCOMPARE(withToken.header("Authorization"), QByteArray("Bearer tok"));
    QCOMPARE(withToken.header("Content-Type"), QByteArray("application/json"));
    QVERIFY(withToken.body.isEmpty());

    // The opposite case, a body but no token. The Authorization header must be absent or empty.
    const QJsonValue resolved = async::runTask(
        client.post(u"/auth/resolve-login"_s, QJsonObject {{u"identifier"_s, u"GHS-1-PR"_s}}, std::nullopt));
    QCOMPARE(resolved.toObject().value("email"_L1).toString(), u"a@b.cm"_s);
    const FakeBackend::Request open = server.requestsTo("/auth/resolve-login").value(0);
    QVERIFY(open.header("Authorization").isEmpty());
    QCOMPARE(open.json(), (QJsonObject {{u"identifier"_s, u"GHS-1-PR"_s}}));
}

void TestProductService::answers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected"); // the answer as compact JSON, or "refused:<status>:<code>", "not json"
    QTest::newRow("an object") << 200 << QByteArray(R"({"a":1})") << uR"({"a":1})"_s;
    QTest::newRow("an array") << 200 << QByteArray("[1,2]") << u"[1,2]"_s;
    QTest::newRow("a scalar") << 200 << QByteArray("true") << u"[true]"_s;
    // A success without a body is answered as an empty object, so callers can read keys without
    // handling a separate "nothing" case.
    QTest::newRow("no body") << 200 << QByteArray() << u"{}"_s;
    QTest::newRow("not json") << 200 << QByteArray("<html>") << u"not json"_s;
    QTest::newRow("a refusal with its code")
        << 400 << QByteArray(R"({"error":"invalid_code"})") << u"refused:400:invalid_code"_s;
    // The body is not JSON, so there is no code to read. The refusal keeps its status and has an
    // empty code instead of turning into a format error.
    QTest::newRow("a refusal without a code") << 502 << QByteArray("Bad gateway") << u"refused:502:"_s;
    QTest::newRow("created is an answer") << 201 << QByteArray(R"({"staff_code":"S1"})") << uR"({"staff_code":"S1"})"_s;
    QTest::newRow("accepted is an answer") << 202 << QByteArray(R"({"intent_id":"i1"})") << uR"({"intent_id":"i1"})"_s;
    // The redirection is neither followed nor taken as an answer: statuses from 200 to 202 pass in
    // this table, while 302 throws with the code from its body.
    QTest::newRow("a redirection is a refusal") << 302 << QByteArray(R"({"error":"moved"})") << u"refused:302:moved"_s;
}

void TestProductService::answers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    FakeBackend server;
    server.on("POST", "/call", [&](const FakeBackend::Request&) { return FakeBackend::json(status, body); });
    HttpProductServiceClient client(ProductServiceConfig {server.url()});
    QString outcome;
    try {
        const QJsonValue answer = async::runTask(client.post(u"/call"_s, QJsonObject(), std::nullopt));
        // QJsonDocument holds an object or an array at its top, so a scalar is wrapped in an array
        // to be written out. That is why the row for true expects "[true]".
        const QJsonDocument document = answer.isObject() ? QJsonDocument(answer.toObject())
            : answer.isArray()                           ? QJsonDocument(answer.toArray())
                                                         : QJsonDocument(QJsonArray {answer});
        outcome = QString::fromUtf8(document.toJson(QJsonDocument::Compact));
    } catch (const product::ProductServiceException& refusal) {
        outcome = u"refused:%1:%2"_s.arg(refusal.status()).arg(refusal.code());
    } catch (const product::ProductServiceFormatException&) {
        outcome = u"not json"_s;
    }
    QCOMPARE(outcome, expected);
}

void TestProductService::noAnswer()
{
    // Held by pointer so that the server can be destroyed while the client lives on. The address
    // has to be read before reset(), after which nothing answers there.
    auto server = std::make_unique<FakeBackend>();
    HttpProductServiceClient client(ProductServiceConfig {server->url()});
    server.reset();
    // Getting no answer is reported as a NetworkException, a different type from the refusals and
    // format errors that need a response.
    QVERIFY_THROWS_EXCEPTION(
        session::NetworkException, async::runTask(client.post(u"/call"_s, std::nullopt, std::nullopt)));
}

QTEST_GUILESS_MAIN(TestProductService)
#include "test_product_service.moc"
