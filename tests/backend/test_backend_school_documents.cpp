// The "school-documents" bucket: a school's badge and banner, under "<school>/branding/", are read by every
// member of the school and written only by those who manage its set-up; another school reaches neither. Its
// verification papers, anywhere else under "<school>/", are filed by the same managers and read by the principal and
// proprietor alone; their `school_document` rows and the submissions are the school's own.
#include "support/backend_fixture.h"

#include <QTest>

using namespace quillora::backend;
using namespace quillora::backend::testing;

namespace {

// Ends with a slash, so an object path is appended as it stands. That path has to be a std::string
// already, since two C strings cannot be added; hence the brackets round the names built below.
constexpr const char* bucket = "/storage/v1/object/school-documents/";

} // namespace

// Qt Test runs initTestCase first and calls a test once for each row of its _data slot. One server
// lasts through them all, so what a row stores is still there for the next.
class TestBackendSchoolDocuments : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void brandingByRole_data();
    void brandingByRole();
    void verificationPapersByRole_data();
    void verificationPapersByRole();
    void verificationRows();

private:
    std::unique_ptr<BackendFixture> m_server;
    std::map<std::string, std::string> m_tokens; // actor → access token
};

// Signs up the eight accounts first, then links them to people and roles in a single batch. The
// access tokens are issued before those rows exist, so the rights tested below cannot come from a
// role written into a token.
void TestBackendSchoolDocuments::initTestCase()
{
    m_server = std::make_unique<BackendFixture>();
    std::string sql = "INSERT INTO school (id, name) VALUES ('S', 'School'), ('T', 'Other');";
    int n = 0;
    for (const std::string actor :
        {"principal", "proprietor", "vice_principal", "school_it", "secretary", "teacher", "parent", "intruder"}) {
        const QJsonObject session = m_server->signUp(actor + "@school.test");
        m_tokens[actor] = BackendFixture::token(session);
        // The intruder is a full principal, but of school T. A refusal therefore shows the
        // boundary between schools and not a lack of role.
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
    // With x-upsert a POST may replace an object that exists, which the repeated uploads of the
    // badge need.
    const httplib::Headers png {{"Content-Type", "image/png"}, {"x-upsert", "true"}};
    const std::string object = "S/branding/badge_1.png";
    // Puts the badge back before the row's actor reads it: a row whose actor may write leaves
    // "mine" in this object, and the next reader would otherwise not find "badge".
    QCOMPARE(m_server->send("POST", bucket + object, "badge", m_tokens.at("principal"), png).status, 200);

    const Reply read
        = m_server->send("GET", "/storage/v1/object/authenticated/school-documents/" + object, {}, m_tokens.at(who));
    // Comparing the two truths checks both directions: a reader must get 200, and anyone else must
    // get some other status.
    QVERIFY2((read.status == 200) == reads, read.body.c_str());
    if (reads)
        QCOMPARE(read.body, std::string("badge"));

    // Replacing an object and creating one are tried separately, as a rule could allow one and not
    // the other. The actor's name in the banner's path makes it new in every row.
    const Reply replace = m_server->send("POST", bucket + object, "mine", m_tokens.at(who), png);
    QVERIFY2((replace.status == 200) == writes, replace.body.c_str());
    const Reply fresh
        = m_server->send("POST", bucket + ("S/branding/banner_" + who + ".png"), "new", m_tokens.at(who), png);
    QVERIFY2((fresh.status == 200) == writes, fresh.body.c_str());
}

void TestBackendSchoolDocuments::verificationPapersByRole_data()
{
    QTest::addColumn<QString>("actor");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<bool>("writes");
    for (const char* leader : {"principal", "proprietor"})
        QTest::newRow(leader) << QString::fromLatin1(leader) << true << true;
    // These two file papers they may not read back, so writing must not imply reading.
    for (const char* manager : {"vice_principal", "school_it"})
        QTest::newRow(manager) << QString::fromLatin1(manager) << false << true;
    for (const char* member : {"secretary", "teacher", "parent"})
        QTest::newRow(member) << QString::fromLatin1(member) << false << false;
    QTest::newRow("another school's principal") << QStringLiteral("intruder") << false << false;
}

void TestBackendSchoolDocuments::verificationPapersByRole()
{
    QFETCH(QString, actor);
    QFETCH(bool, reads);
    QFETCH(bool, writes);
    const std::string who = actor.toStdString();
    const httplib::Headers pdf {{"Content-Type", "application/pdf"}};
    const std::string object = "S/school/school_license_1.pdf";
    // Sent again in every row without x-upsert, and its status is not compared, because the paper
    // may already be there from an earlier row. The bytes are the same each time, so readers find
    // "licence" either way.
    m_server->send("POST", bucket + object, "licence", m_tokens.at("principal"), pdf);

    const Reply read
        = m_server->send("GET", "/storage/v1/object/authenticated/school-documents/" + object, {}, m_tokens.at(who));
    QVERIFY2((read.status == 200) == reads, read.body.c_str());
    if (reads)
        QCOMPARE(read.body, std::string("licence"));
    // The check is on the file's name and not on the status: a listing may answer a non-reader,
    // but must not reveal that the paper exists.
    const Reply listed = m_server->send("POST", "/storage/v1/object/list/school-documents", R"({"prefix":"S/school/"})",
        m_tokens.at(who), {{"Content-Type", "application/json"}});
    QCOMPARE(QString::fromStdString(listed.body).contains(u"school_license_1.pdf"_qs), reads);
    // A signed URL opens the object for whoever holds it, so signing has to be refused to those
    // who cannot read.
    const Reply signedUrl = m_server->send("POST", "/storage/v1/object/sign/school-documents/" + object,
        R"({"expiresIn":600})", m_tokens.at(who), {{"Content-Type", "application/json"}});
    QVERIFY2((signedUrl.status == 200) == reads, signedUrl.body.c_str());

    // A second folder, so that the rule is shown to cover more than "S/school/". The actor's name
    // keeps the path unused, which an upload without x-upsert needs.
    const Reply fresh
        = m_server->send("POST", bucket + ("S/principal/principal_id_" + who + ".pdf"), "mine", m_tokens.at(who), pdf);
    QVERIFY2((fresh.status == 200) == writes, fresh.body.c_str());
    // The same kind of upload into T succeeds for the intruder alone; even the managers of S are
    // refused there.
    const Reply elsewhere
        = m_server->send("POST", bucket + ("T/school/school_license_" + who + ".pdf"), "x", m_tokens.at(who), pdf);
    QCOMPARE(elsewhere.status == 200, who == "intruder");
}

void TestBackendSchoolDocuments::verificationRows()
{
    const httplib::Headers json {{"Content-Type", "application/json"}};
    // Returns the bare status, which the checks divide by 100 to compare its class: 201 gives 2
    // and 403 gives 4, so the exact code is left open.
    const auto insert = [&](const std::string& table, const std::string& row, const std::string& who) {
        return m_server->send("POST", "/rest/v1/" + table, row, m_tokens.at(who), json).status;
    };
    // Left open after its last comma; each call adds the status and the closing brace.
    const std::string document
        = R"({"school_id":"S","category":"school","doc_type":"school_license","storage_path":"S/school/a.pdf",)";
    QCOMPARE(insert("school_document", document + R"("status":"uploaded"})", "principal") / 100, 2);
    // Differs from the accepted row in its status alone, so a principal may file a paper but not
    // approve it. The two rows after it repeat the accepted body, which leaves the caller as the
    // reason for refusal.
    QCOMPARE(insert("school_document", document + R"("status":"approved"})", "principal") / 100, 4);
    QCOMPARE(insert("school_document", document + R"("status":"uploaded"})", "teacher") / 100, 4);
    QCOMPARE(insert("school_document", document + R"("status":"uploaded"})", "intruder") / 100, 4);

    const std::string event = R"({"school_id":"S","event":"submitted"})";
    QCOMPARE(insert("school_verification_event", event, "principal") / 100, 2);
    // The same principal and school as the accepted event: what is refused is a school recording
    // its own approval.
    QCOMPARE(insert("school_verification_event", R"({"school_id":"S","event":"approved"})", "principal") / 100, 4);
    QCOMPARE(insert("school_verification_event", event, "teacher") / 100, 4);
    QCOMPARE(insert("school_verification_event", event, "intruder") / 100, 4);
}

// Runs the tests without a GUI application. The .moc include has to follow because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestBackendSchoolDocuments)
#include "test_backend_school_documents.moc"
