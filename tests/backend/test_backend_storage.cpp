// Storage buckets: uploads with upsert, downloads, signed addresses, removal and listing; names that would
// leave their bucket and objects over the size limit are refused.
#include "support/backend_fixture.h"

#include "crypto/jwt.h"
#include "keys.h"
#include "server.h"
#include "settings.h"

#include <QTest>

#include <filesystem>
#include <fstream>

using namespace quillora::backend;
using namespace quillora::backend::testing;

namespace {

QString statusCode(const Reply& reply)
{
    return reply.object().value(QLatin1String("statusCode")).toString();
}

} // namespace

class TestBackendStorage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup() { m_server.reset(); }
    void uploadDownloadAndUpsert();
    void multipartUpload();
    void signedAddresses();
    void namesThatLeaveTheBucket_data();
    void namesThatLeaveTheBucket();
    void sizeLimit();
    void avatarsBelongToTheirUser();
    void removeAndList();
    void halfWrittenUploadsAreSweptAtStart();

private:
    Reply upload(const std::string& path, const std::string& bytes, bool upsert = false)
    {
        return m_server->send("POST", "/storage/v1/object/" + path, bytes, m_token,
            {{"Content-Type", "image/png"}, {"Cache-Control", "max-age=3600"},
                {"x-upsert", upsert ? "true" : "false"}});
    }

    std::unique_ptr<BackendFixture> m_server;
    std::string m_token;
    std::string m_uid;
};

void TestBackendStorage::init()
{
    m_server = std::make_unique<BackendFixture>([](Settings& settings) { settings.storageMaxBytes = 1024; });
    const QJsonObject session = m_server->signUp("pictures@test.local");
    m_token = BackendFixture::token(session);
    m_uid = BackendFixture::uid(session);
}

void TestBackendStorage::uploadDownloadAndUpsert()
{
    const std::string path = "avatars/" + m_uid + "/avatar.png";
    Reply reply = upload(path, "first");
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.object().value(QLatin1String("Key")).toString().toStdString(), path);
    QCOMPARE(reply.object().value(QLatin1String("Id")).toString().size(), 36);

    reply = upload(path, "second");
    QCOMPARE(reply.status, 400);
    QCOMPARE(statusCode(reply), QStringLiteral("409"));
    QCOMPARE(reply.object().value(QLatin1String("error")).toString(), QStringLiteral("Duplicate"));
    QCOMPARE(upload(path, "second", true).status, 200);

    for (const std::string prefix : {"/storage/v1/object/", "/storage/v1/object/authenticated/"}) {
        reply = m_server->send("GET", prefix + path, {}, m_token);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body, std::string("second"));
        QCOMPARE(reply.header("Content-Type"), std::string("image/png"));
        QCOMPARE(reply.header("Cache-Control"), std::string("max-age=3600"));
        QVERIFY(!reply.header("ETag").empty());
    }
    reply = m_server->send("GET", "/storage/v1/object/avatars/" + m_uid + "/missing.png", {}, m_token);
    QCOMPARE(reply.status, 400);
    QCOMPARE(statusCode(reply), QStringLiteral("404"));
    QCOMPARE(reply.object().value(QLatin1String("code")).toString(), QStringLiteral("NoSuchKey"));
}

void TestBackendStorage::multipartUpload()
{
    httplib::Client client("127.0.0.1", m_server->backend().port());
    const httplib::MultipartFormDataItems items
        = {{"cacheControl", "600", "", ""}, {"", "picture bytes", "photo.jpg", "image/jpeg"}};
    const auto result = client.Post(("/storage/v1/object/avatars/" + m_uid + "/avatar.jpg").c_str(),
        {{"apikey", m_server->publicKey()}, {"Authorization", "Bearer " + m_token}}, items);
    QVERIFY(result);
    QCOMPARE(result->status, 200);
    const Reply reply = m_server->send("GET", "/storage/v1/object/avatars/" + m_uid + "/avatar.jpg", {}, m_token);
    QCOMPARE(reply.body, std::string("picture bytes"));
    QCOMPARE(reply.header("Content-Type"), std::string("image/jpeg"));
    QCOMPARE(reply.header("Cache-Control"), std::string("max-age=600"));
}

void TestBackendStorage::signedAddresses()
{
    const std::string path = "avatars/" + m_uid + "/avatar.png";
    upload(path, "signed bytes");
    Reply reply = m_server->send("POST", "/storage/v1/object/sign/" + path, R"({"expiresIn":3600})", m_token);
    QCOMPARE(reply.status, 200);
    const std::string url = reply.object().value(QLatin1String("signedURL")).toString().toStdString();
    QVERIFY(url.rfind("/object/sign/" + path + "?token=", 0) == 0);

    // Fetched with no headers at all.
    httplib::Client client("127.0.0.1", m_server->backend().port());
    auto fetched = client.Get(("/storage/v1" + url).c_str());
    QVERIFY(fetched);
    QCOMPARE(fetched->status, 200);
    QCOMPARE(fetched->body, std::string("signed bytes"));

    // A token for another object, a forged one and an expired one are refused.
    std::string other = url;
    other.replace(other.find("avatar.png"), 10, "other.png");
    QCOMPARE(client.Get(("/storage/v1" + other).c_str())->status, 400);
    QCOMPARE(client.Get(("/storage/v1" + url + "x").c_str())->status, 400);
    const std::string expired
        = signJwt({{QLatin1String("url"), QString::fromStdString(path)}, {QLatin1String("exp"), double(unixNow() - 1)}},
            m_server->backend().keys().derived("storage-url"));
    fetched = client.Get(("/storage/v1/object/sign/" + path + "?token=" + expired).c_str());
    QCOMPARE(fetched->status, 400);
    QVERIFY(fetched->body.find("jwt expired") != std::string::npos);

    reply = m_server->send(
        "POST", "/storage/v1/object/sign/avatars/" + m_uid + "/none.png", R"({"expiresIn":60})", m_token);
    QCOMPARE(statusCode(reply), QStringLiteral("404"));
}

void TestBackendStorage::namesThatLeaveTheBucket_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("parent folder") << "../../jwt_secret";
    QTest::newRow("encoded parent folder") << "%2E%2E/%2E%2E/jwt_secret";
    QTest::newRow("parent in the middle") << "a/../../b";
    QTest::newRow("current folder") << "a/./b";
    QTest::newRow("absolute") << "/etc/passwd";
    QTest::newRow("empty segment") << "a//b";
    QTest::newRow("NUL") << "a%00b";
    QTest::newRow("backslash") << "a%5C..%5Cb";
    QTest::newRow("an upload's temporary name") << "a/.upload-1234";
}

void TestBackendStorage::namesThatLeaveTheBucket()
{
    QFETCH(QString, name);
    const std::string path = "/storage/v1/object/school-documents/" + name.toStdString();
    for (const std::string method : {"POST", "GET"}) {
        const Reply reply = m_server->send(method, path, method == "POST" ? "x" : "", m_token);
        QCOMPARE(reply.status, 400);
        QVERIFY2(
            statusCode(reply) == QLatin1String("400") || statusCode(reply) == QLatin1String("404"), reply.body.c_str());
    }
    const Reply sign = m_server->send(
        "POST", "/storage/v1/object/sign/school-documents/" + name.toStdString(), R"({"expiresIn":60})", m_token);
    QCOMPARE(sign.status, 400);
    // Nothing was written beside the data folder, and the server still serves.
    QVERIFY(!std::filesystem::exists(std::filesystem::path(m_server->backend().settings().dataDir) / "storage" / "b"));
    QCOMPARE(upload("avatars/" + m_uid + "/ok.png", "fine", true).status, 200);
}

// An upload stopped between its temporary file and its rename (kill -9) leaves nothing once the server starts.
void TestBackendStorage::halfWrittenUploadsAreSweptAtStart()
{
    QCOMPARE(upload("avatars/" + m_uid + "/kept.png", "kept").status, 200);
    const std::filesystem::path folder
        = std::filesystem::path(m_server->backend().settings().dataDir) / "storage" / "avatars" / m_uid;
    for (const char* name : {".upload-0f1e2d3c", ".upload-4b5a6978"}) {
        std::ofstream(folder / name) << "half";
    }
    m_server->restart();
    QVERIFY(!std::filesystem::exists(folder / ".upload-0f1e2d3c"));
    QVERIFY(!std::filesystem::exists(folder / ".upload-4b5a6978"));
    const Reply kept = m_server->send("GET", "/storage/v1/object/avatars/" + m_uid + "/kept.png", {}, m_token);
    QCOMPARE(kept.body, std::string("kept"));
}

void TestBackendStorage::sizeLimit()
{
    const Reply reply = upload("avatars/" + m_uid + "/big.png", std::string(1025, 'x'));
    QCOMPARE(reply.status, 400);
    QCOMPARE(statusCode(reply), QStringLiteral("413"));
    QCOMPARE(upload("avatars/" + m_uid + "/fits.png", std::string(1024, 'x')).status, 200);
}

void TestBackendStorage::avatarsBelongToTheirUser()
{
    const Reply reply = upload("avatars/someone-else/avatar.png", "x");
    QCOMPARE(statusCode(reply), QStringLiteral("403"));
    const Reply anonymous = m_server->send("POST", "/storage/v1/object/avatars/" + m_uid + "/a.png", "x");
    QCOMPARE(statusCode(anonymous), QStringLiteral("403"));
    QCOMPARE(m_server->send("POST", "/storage/v1/object/no-such-bucket/a.png", "x", m_token)
                 .object()
                 .value(QLatin1String("code"))
                 .toString(),
        QStringLiteral("NoSuchBucket"));
}

void TestBackendStorage::removeAndList()
{
    const std::string folder = "avatars/" + m_uid;
    upload(folder + "/a.png", "a");
    upload(folder + "/b.png", "b");
    upload(folder + "/old/c.png", "c");
    Reply reply = m_server->send("POST", "/storage/v1/object/list/avatars",
        text(QJsonObject {{QLatin1String("prefix"), QString::fromStdString(m_uid)}}), m_token);
    QStringList names;
    for (const auto& entry : reply.array())
        names << entry.toObject().value(QLatin1String("name")).toString();
    QCOMPARE(names, (QStringList {QStringLiteral("a.png"), QStringLiteral("b.png"), QStringLiteral("old")}));
    QVERIFY(reply.array().at(2).toObject().value(QLatin1String("id")).isNull());

    reply = m_server->send("DELETE", "/storage/v1/object/avatars",
        text(QJsonObject {{QLatin1String("prefixes"),
            QJsonArray {QString::fromStdString(m_uid + "/a.png"), QString::fromStdString(m_uid + "/missing.png")}}}),
        m_token);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.array().size(), 1);
    QCOMPARE(m_server->send("DELETE", "/storage/v1/object/" + folder + "/b.png", {}, m_token)
                 .object()
                 .value(QLatin1String("message"))
                 .toString(),
        QStringLiteral("Successfully deleted"));
    QCOMPARE(statusCode(m_server->send("DELETE", "/storage/v1/object/" + folder + "/b.png", {}, m_token)),
        QStringLiteral("404"));
    QCOMPARE(statusCode(m_server->send("GET", "/storage/v1/object/" + folder + "/a.png", {}, m_token)),
        QStringLiteral("404"));
}

QTEST_GUILESS_MAIN(TestBackendStorage)
#include "test_backend_storage.moc"
