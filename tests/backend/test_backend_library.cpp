// Learning materials: who adds, reads, reviews and removes a school's `library_material` rows and the general
// ones, and the objects of the bucket "library" under "school/<school>/" and "general/". Another school is an
// attacker: it reads, changes and removes nothing of the first school's, row or object.
#include "support/backend_fixture.h"

#include <QJsonArray>
#include <QTest>

using namespace quillora::backend;
using namespace quillora::backend::testing;

namespace {

// Tries the rules on learning materials as people of two schools, first on library_material rows
// and then on the stored files. People, roles and tokens are made once, while init() empties the
// table before each test function and data row, so tests can reuse ids such as "m". Stored objects
// are not emptied, and the cases of objects() build on one another. The header
// return=representation makes a write answer with the rows it touched, which lets the tests count
// them: an empty array means that nothing was changed or removed.
const httplib::Headers kJson {{"Content-Type", "application/json"}, {"Prefer", "return=representation"}};
// Ends in the bucket name and a slash, so an object's path is appended as it is. Being a plain
// character pointer, it needs a std::string on the other side of a plus.
constexpr const char* kObjects = "/storage/v1/object/library/";

// The text in extra is placed just before the closing brace, so it must begin with a comma, as in
// ,"uploaded_by":"p-teacher". The storage path is the same for each row, whatever its id.
std::string schoolRow(const std::string& id, const std::string& status, const std::string& extra = {})
{
    return R"({"id":")" + id + R"(","scope":"school","school_id":"S","title":"T","material_type":"pdf",)"
        + R"("storage_bucket":"library","storage_path":"school/S/pdf_1.pdf","status":")" + status + "\"" + extra + "}";
}

} // namespace

class TestBackendLibrary : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void addingRows_data();
    void addingRows();
    void reviewingRows();
    void removingRows();
    void readingRows();
    void objects_data();
    void objects();

private:
    // Gives the bare status, 201 when the row was added; the reply's body is dropped.
    int insert(const std::string& who, const std::string& row)
    {
        return m_server->send("POST", "/rest/v1/library_material", row, m_tokens.at(who), kJson).status;
    }
    // The rows an update changed, as the server answers them.
    QJsonArray update(const std::string& who, const std::string& filter, const std::string& values)
    {
        return m_server->send("PATCH", "/rest/v1/library_material?" + filter, values, m_tokens.at(who), kJson).array();
    }
    // Returns the rows this person can see, so its size measures reading rights and not what the
    // table holds.
    QJsonArray read(const std::string& who, const std::string& filter)
    {
        return m_server->send("GET", "/rest/v1/library_material?select=id,status&" + filter, {}, m_tokens.at(who))
            .array();
    }

    std::unique_ptr<BackendFixture> m_server;
    std::map<std::string, std::string> m_tokens; // actor → access token
};

void TestBackendLibrary::initTestCase()
{
    m_server = std::make_unique<BackendFixture>();
    std::string sql = "INSERT INTO school (id, name) VALUES ('S', 'School'), ('T', 'Other');";
    int n = 0;
    for (const std::string actor : {"principal", "teacher", "class_master", "hod", "secretary", "parent", "intruder"}) {
        const QJsonObject session = m_server->signUp(actor + "@school.test");
        m_tokens[actor] = BackendFixture::token(session);
        // The intruder is a principal like the first school's own, but in T, so that the two
        // differ by school and not by role.
        const std::string role = actor == "intruder" ? "principal" : actor;
        const std::string school = actor == "intruder" ? "T" : "S";
        sql += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-" + actor + "', '"
            + BackendFixture::uid(session) + "', '" + actor + "');"
            + "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES ('r" + std::to_string(++n)
            + "', '" + school + "', 'p-" + actor + "', '" + role + "', 1);";
    }
    // Pupils are rows in student and get neither a person nor a role assignment; their school
    // comes from the student row, S for pupil and T for other_pupil.
    for (const std::string pupil : {"pupil", "other_pupil"}) {
        const QJsonObject session = m_server->signUp(pupil + "@school.test");
        m_tokens[pupil] = BackendFixture::token(session);
        sql += "INSERT INTO student (id, school_id, first_name, last_name, auth_user_id) VALUES ('st-" + pupil + "', '"
            + (pupil == "pupil" ? "S" : "T") + "', 'A', 'B', '" + BackendFixture::uid(session) + "');";
    }
    m_server->sql(sql);
}

// Qt Test calls this before every data row too, so one row's accepted insert cannot clash with the
// next one's id.
void TestBackendLibrary::init()
{
    m_server->sql("DELETE FROM library_material");
}

void TestBackendLibrary::addingRows_data()
{
    QTest::addColumn<QString>("actor");
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("added");
    const auto add = [](const char* tag, const char* actor, const std::string& row, bool added) {
        QTest::newRow(tag) << QString::fromLatin1(actor) << QString::fromStdString(row) << added;
    };
    add("teacher publishes", "teacher", schoolRow("m", "published"), true);
    add("head of department publishes", "hod", schoolRow("m", "published"), true);
    add("pupil submits", "pupil", schoolRow("m", "pending"), true);
    // Differs from the accepted row above in its status alone: a pupil may hand in, but not
    // publish.
    add("pupil cannot publish", "pupil", schoolRow("m", "published"), false);
    // The status is the permitted "pending", so what is refused is the publication date sent along
    // with it.
    add("pupil cannot date a publication", "pupil", schoolRow("m", "pending", R"(,"published_at":"2026-01-01")"),
        false);
    add("pupil of another school", "other_pupil", schoolRow("m", "pending"), false);
    add("parent", "parent", schoolRow("m", "pending"), false);
    add("secretary", "secretary", schoolRow("m", "published"), false);
    add("another school's principal", "intruder", schoolRow("m", "published"), false);
    // Together with the row below this shows that uploaded_by may be left out or name the caller,
    // but not another person.
    add("uploader named as someone else", "teacher", schoolRow("m", "published", R"(,"uploaded_by":"p-principal")"),
        false);
    add("uploader named as oneself", "teacher", schoolRow("m", "published", R"(,"uploaded_by":"p-teacher")"), true);
    // Stops inside the status string, so what is appended must close both the string and the
    // object, as published"} does.
    const std::string general = R"({"id":"g","scope":"general","title":"G","material_type":"pdf","status":")";
    add("teacher publishes generally", "teacher", general + R"(published"})", true);
    // The same person is refused a row of school S above; a general row belongs to no school, so
    // publishing rights held in T are enough.
    add("another school's principal publishes generally", "intruder", general + R"(published"})", true);
    add("general row waiting for nobody", "teacher", general + R"(pending"})", false);
    add("pupil publishes generally", "pupil", general + R"(published"})", false);
    add("secretary publishes generally", "secretary", general + R"(published"})", false);
}

void TestBackendLibrary::addingRows()
{
    QFETCH(QString, actor);
    QFETCH(QString, row);
    QFETCH(bool, added);
    const int status = insert(actor.toStdString(), row.toStdString());
    QVERIFY2((status == 201) == added, QByteArray::number(status).constData());
}

void TestBackendLibrary::reviewingRows()
{
    // Two rows, because a review can be given once: m1 is approved and m2 is rejected.
    QCOMPARE(insert("pupil", schoolRow("m1", "pending")), 201);
    QCOMPARE(insert("pupil", schoolRow("m2", "pending")), 201);
    const std::string approve = R"({"status":"published","validated_by":"p-class_master"})";
    // Neither a publisher who does not review, nor another school, nor a reviewer naming another person.
    QVERIFY(update("teacher", "id=eq.m1&status=eq.pending", R"({"status":"published"})").isEmpty());
    // The intruder does review in T, so the role by itself opens nothing in S.
    QVERIFY(update("intruder", "id=eq.m1&status=eq.pending", R"({"status":"published"})").isEmpty());
    // Sent directly because update() drops the status. The class master may review this row, so it
    // is matched, and the call fails with 403 over the other person's name in validated_by instead
    // of answering with an empty array.
    QCOMPARE(m_server
                 ->send("PATCH", "/rest/v1/library_material?id=eq.m1",
                     R"({"status":"published","validated_by":"p-principal"})", m_tokens.at("class_master"), kJson)
                 .status,
        403);
    // Shows that the three refused attempts left m1 waiting; the approval below depends on that.
    QCOMPARE(read("principal", "id=eq.m1").at(0).toObject().value(u"status"_qs).toString(), u"pending"_qs);

    QCOMPARE(update("class_master", "id=eq.m1&status=eq.pending", approve).size(), 1);
    // Reviewed already: what waits no more is not matched again, nor changed without the filter.
    QVERIFY(update("principal", "id=eq.m1&status=eq.pending", R"({"status":"rejected"})").isEmpty());
    // With the filter on "pending" the reviewed row is simply not matched, which gives an empty
    // array. Without the filter it is matched, and the change itself is refused.
    QCOMPARE(m_server
                 ->send("PATCH", "/rest/v1/library_material?id=eq.m1", R"({"status":"rejected"})",
                     m_tokens.at("principal"), kJson)
                 .status,
        403);
    // A review sets what a review sets, nothing else.
    QCOMPARE(m_server
                 ->send("PATCH", "/rest/v1/library_material?id=eq.m2", R"({"status":"rejected","title":"Mine"})",
                     m_tokens.at("principal"), kJson)
                 .status,
        403);
    // Works because the refused call before it changed neither the title nor the status, so m2 is
    // still pending.
    QCOMPARE(
        update("principal", "id=eq.m2&status=eq.pending", R"({"status":"rejected","rejection_reason":"No"})").size(),
        1);
}

void TestBackendLibrary::removingRows()
{
    QCOMPARE(insert("teacher", schoolRow("m", "published")), 201);
    // Returns the removed rows, so a refusal and an id that matches nothing both show as an empty
    // array.
    const auto remove = [&](const std::string& who, const std::string& id) {
        return m_server->send("DELETE", "/rest/v1/library_material?id=eq." + id, {}, m_tokens.at(who), kJson).array();
    };
    QVERIFY(remove("intruder", "m").isEmpty());
    // Being allowed to publish does not include removing; the row names no uploader, and the
    // principal removes it below.
    QVERIFY(remove("teacher", "m").isEmpty());
    QCOMPARE(read("teacher", "id=eq.m").size(), 1);
    QCOMPARE(remove("principal", "m").size(), 1);

    const std::string general
        = R"({"id":"g","scope":"general","title":"G","material_type":"pdf","status":"published","uploaded_by":")";
    QCOMPARE(insert("teacher", general + R"(p-teacher"})"), 201);
    // The intruder may publish general rows, yet cannot remove this one, and neither can the
    // principal of the uploader's school. The person in uploaded_by can.
    QVERIFY(remove("intruder", "g").isEmpty());
    QVERIFY(remove("principal", "g").isEmpty());
    QCOMPARE(remove("teacher", "g").size(), 1);
}

void TestBackendLibrary::readingRows()
{
    QCOMPARE(insert("pupil", schoolRow("m1", "pending")), 201);
    QCOMPARE(insert("teacher", schoolRow("m2", "published")), 201);
    QCOMPARE(insert("teacher", R"({"id":"g","scope":"general","title":"G","status":"published"})"), 201);
    // Put in by SQL and not through a call as a person, so that a general row that is not
    // published exists for the reads below.
    m_server->sql("INSERT INTO library_material (id, scope, title, status) VALUES ('g2', 'general', 'H', 'draft')");
    // The three rows are m1, m2 and g. The pending m1 is visible to the whole school, not just to
    // reviewers, while the draft g2 stays hidden from them as well.
    for (const std::string member : {"pupil", "parent", "secretary"})
        QCOMPARE(read(member, "order=id").size(), 3);
    // Another school sees the general library alone, and never a general row that is not published.
    QCOMPARE(read("intruder", "order=id").size(), 1);
    QCOMPARE(read("other_pupil", "order=id").size(), 1);
}

void TestBackendLibrary::objects_data()
{
    QTest::addColumn<QString>("actor");
    QTest::addColumn<bool>("adds");
    QTest::addColumn<bool>("reads");
    QTest::newRow("teacher") << u"teacher"_qs << true << true;
    QTest::newRow("pupil") << u"pupil"_qs << true << true;
    QTest::newRow("parent") << u"parent"_qs << false << true;
    QTest::newRow("secretary") << u"secretary"_qs << false << true;
    QTest::newRow("another school's principal") << u"intruder"_qs << false << false;
}

void TestBackendLibrary::objects()
{
    QFETCH(QString, actor);
    QFETCH(bool, adds);
    QFETCH(bool, reads);
    const std::string who = actor.toStdString();
    // The x-upsert header asks the storage to overwrite an existing object, so a refusal below
    // cannot be put down to the caller not having asked for it.
    const httplib::Headers pdf {{"Content-Type", "application/pdf"}, {"x-upsert", "true"}};
    // Named after the actor, so that this upload creates a new object and does not replace one.
    const std::string object = "school/S/pdf_" + who + ".pdf";
    // The reply is ignored on purpose: the first data row creates the file, and later ones find it
    // there. The content is "first" either way.
    m_server->send("POST", kObjects + std::string("school/S/pdf_first.pdf"), "first", m_tokens.at("principal"), pdf);

    const Reply fresh = m_server->send("POST", kObjects + object, "mine", m_tokens.at(who), pdf);
    QVERIFY2((fresh.status == 200) == adds, fresh.body.c_str());
    // Nobody replaces a material's file, asked to or not, nor removes it.
    for (const char* method : {"POST", "PUT"}) {
        const Reply replace
            = m_server->send(method, kObjects + std::string("school/S/pdf_first.pdf"), "theirs", m_tokens.at(who), pdf);
        // Integer division accepts the whole 4xx range, for example 403 / 100 = 4 and 409 / 100 =
        // 4, but not a server error.
        QVERIFY2(replace.status / 100 == 4, replace.body.c_str());
    }
    const Reply removal
        = m_server->send("DELETE", kObjects + std::string("school/S/pdf_first.pdf"), {}, m_tokens.at(who));
    QVERIFY2(removal.status / 100 == 4, removal.body.c_str());

    const Reply read = m_server->send(
        "GET", "/storage/v1/object/authenticated/library/school/S/pdf_first.pdf", {}, m_tokens.at(who));
    QVERIFY2((read.status == 200) == reads, read.body.c_str());
    // The content also proves that none of the attempts to write "theirs" got through.
    if (reads)
        QCOMPARE(read.body, std::string("first"));
    const Reply signedUrl = m_server->send("POST", "/storage/v1/object/sign/library/school/S/pdf_first.pdf",
        R"({"expiresIn":3600})", m_tokens.at(who), {{"Content-Type", "application/json"}});
    // A signed link opens the file without the caller's token, so making one is held to the same
    // right as reading.
    QVERIFY2((signedUrl.status == 200) == reads, signedUrl.body.c_str());

    // The general folder: every signed-in user reads it, whoever publishes somewhere adds to it.
    const Reply general
        = m_server->send("POST", kObjects + ("general/pdf_" + who + ".pdf"), "g", m_tokens.at(who), pdf);
    // The pupil adds to the school's folder above but not here, while the other school's principal
    // is the reverse.
    QCOMPARE(general.status == 200, who == "teacher" || who == "intruder");
    const Reply generalRead = m_server->send(
        "GET", "/storage/v1/object/authenticated/library/general/pdf_teacher.pdf", {}, m_tokens.at(who));
    // The file read here is uploaded by the "teacher" data row, so that row must stay first;
    // another row run by itself would not find the file.
    QCOMPARE(generalRead.status, 200);
}

QTEST_GUILESS_MAIN(TestBackendLibrary)
#include "test_backend_library.moc"
