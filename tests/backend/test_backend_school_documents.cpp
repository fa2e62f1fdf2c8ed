// The "school-documents" bucket: a school's badge and banner, under "<school>/branding/", are read by every
// member of the school and written only by those who manage its set-up; another school reaches neither.
#include "support/backend_fixture.h"

#include <QTest>

using namespace quillora::backend;
using namespace quillora::backend::testing;

namespace {

constexpr const char* bucket = "/storage/v1/object/school-documents/";

} // namespace

class TestBackendSchoolDocuments : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void brandingByRole_data();
    void brandingByRole();

private:
    std::unique_ptr<BackendFixture> m_server;
    std::map<std::string, std::string> m_tokens; // actor → access token
};

void TestBackendSchoolDocuments::initTestCase()
{
    m_server = std::make_unique<BackendFixture>();
    std::string sql = "INSERT INTO school (id, name) VALUES ('S', 'School'), ('T', 'Other');";
    int n = 0;
    for (const std::string actor :
        {"principal", "proprietor", "vice_principal", "school_it", "secretary", "teacher", "parent", "intruder"}) {
        const QJsonObject session = m_server->signUp(actor + "@school.test");
        m_tokens[actor] = BackendFixture::token(session);
        const std::string role = actor == "intruder" ? "principal" : actor;
        const std::string school = actor == "intruder" ? "T" : "S";
        sql += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-" + actor + "', '"
            + BackendFixture::uid(session) + "', '" + actor + "');"
            + "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES ('r" + std::to_string(++n)
            + "', '" + school + "', 'p-" + actor + "', '" + role + "', 1);";
    }
    m_server->sql(sql);
}

void TestBackendSchoolDocuments::brandingByRole_data()
{
    QTest::addColumn<QString>("actor");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<bool>("writes");
    for (const char* manager : {"principal", "proprietor", "vice_principal", "school_it"})
        QTest::newRow(manager) << QString::fromLatin1(manager) << true << true;
    for (const char* member : {"secretary", "teacher", "parent"})
        QTest::newRow(member) << QString::fromLatin1(member) << true << false;
    QTest::newRow("another school's principal") << QStringLiteral("intruder") << false << false;
}

void TestBackendSchoolDocuments::brandingByRole()
{
    QFETCH(QString, actor);
    QFETCH(bool, reads);
    QFETCH(bool, writes);
    const std::string who = actor.toStdString();
    const httplib::Headers png {{"Content-Type", "image/png"}, {"x-upsert", "true"}};
    const std::string object = "S/branding/badge_1.png";
    QCOMPARE(m_server->send("POST", bucket + object, "badge", m_tokens.at("principal"), png).status, 200);

    const Reply read
        = m_server->send("GET", "/storage/v1/object/authenticated/school-documents/" + object, {}, m_tokens.at(who));
    QVERIFY2((read.status == 200) == reads, read.body.c_str());
    if (reads)
        QCOMPARE(read.body, std::string("badge"));

    const Reply replace = m_server->send("POST", bucket + object, "mine", m_tokens.at(who), png);
    QVERIFY2((replace.status == 200) == writes, replace.body.c_str());
    const Reply fresh
        = m_server->send("POST", bucket + ("S/branding/banner_" + who + ".png"), "new", m_tokens.at(who), png);
    QVERIFY2((fresh.status == 200) == writes, fresh.body.c_str());
}

QTEST_GUILESS_MAIN(TestBackendSchoolDocuments)
#include "test_backend_school_documents.moc"
