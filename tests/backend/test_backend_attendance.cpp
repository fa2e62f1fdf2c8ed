// Who keeps a school's daily register on the server: its discipline master writes it, other staff read it, a
// family reads its own pupil's rows only; a row names only pupils and classes of its writer's school.
#include "support/backend_fixture.h"

#include <QTest>

using namespace quillora::backend;
using namespace quillora::backend::testing;
using namespace Qt::StringLiterals;

namespace {

// Passed with the register POSTs, so a row with an existing id would be merged. The tests give
// each POST an id of its own and expect 201 where writing is allowed.
const httplib::Headers kUpsert {{"Prefer", "resolution=merge-duplicates"}};

// Builds one register row as JSON by plain concatenation, so the arguments must need no escaping.
// The date is one day after the seeded rows: familiesReadTheirOwnRowsOnly() filters on 2025-03-03
// and so never counts rows the other tests added.
std::string record(const std::string& id, const std::string& school, const std::string& student,
    const std::string& klass, const std::string& status = "absent")
{
    return R"({"id":")" + id + R"(","school_id":")" + school + R"(","student_id":")" + student + R"(","sub_class_id":")"
        + klass + R"(","on_date":"2025-03-04","status":")" + status + R"(","version":0})";
}

} // namespace

// The slots share one database and run in order, so a test has to leave the two seeded rows of
// 2025-03-03 as it found them.
class TestBackendAttendance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void onlyTheDisciplineMasterWrites_data();
    void onlyTheDisciplineMasterWrites();
    void aRowNamesOnlyItsSchoolsPupilsAndClasses_data();
    void aRowNamesOnlyItsSchoolsPupilsAndClasses();
    void familiesReadTheirOwnRowsOnly();

private:
    // The headers default to none, which is what the reads and PATCHes use. An actor without a
    // token makes at() throw.
    Reply rest(const std::string& method, const std::string& path, const std::string& body, const std::string& actor,
        const httplib::Headers& headers = {})
    {
        return m_server->send(method, "/rest/v1/" + path, body, m_tokens.at(actor), headers);
    }

    std::unique_ptr<BackendFixture> m_server;
    std::map<std::string, std::string> m_tokens; // actor → token
};

void TestBackendAttendance::initTestCase()
{
    m_server = std::make_unique<BackendFixture>();
    std::string sql = "INSERT INTO school (id, name, verification_status) VALUES ('S', 'Hill', 'verified'), "
                      "('T', 'Other', 'verified');";
    for (const char* actor : {"dm", "principal", "teacher", "parent", "rival"}) {
        const QJsonObject session = m_server->signUp(std::string(actor) + "@register.test");
        m_tokens[actor] = BackendFixture::token(session);
        // Person ids follow the pattern "p-" plus the actor, and the roles, employments and
        // guardian link below are written against them.
        sql += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-" + std::string(actor) + "', '"
            + BackendFixture::uid(session) + "', '" + actor + "');";
    }
    // The rival holds the same role as dm but in school T, so what it is refused in S depends on
    // the school and not on the role. The parent is linked to 'own' and not to 'other', although
    // both pupils sit in the same class.
    m_server->sql(sql
        + "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES"
          " ('r1', 'S', 'p-dm', 'discipline_master', 1), ('r2', 'S', 'p-principal', 'principal', 1),"
          " ('r3', 'S', 'p-teacher', 'teacher', 1), ('r4', 'S', 'p-parent', 'parent', 1),"
          " ('r5', 'T', 'p-rival', 'discipline_master', 1);"
          "INSERT INTO staff_employment (id, school_id, person_id) VALUES ('e1', 'S', 'p-dm'),"
          " ('e2', 'S', 'p-principal'), ('e3', 'S', 'p-teacher'), ('e5', 'T', 'p-rival');"
          "INSERT INTO sub_class (id, school_id, name) VALUES ('c-s', 'S', 'Form 2B'), ('c-t', 'T', 'T1');"
          "INSERT INTO student (id, school_id, first_name, last_name, current_sub_class_id) VALUES"
          " ('own', 'S', 'Ada', 'Obi', 'c-s'), ('other', 'S', 'Ben', 'Eze', 'c-s'), ('t-pupil', 'T', 'Cy', 'Ndi', "
          "'c-t');"
          "INSERT INTO guardian_link (id, school_id, guardian_person_id, student_id) VALUES"
          " ('g1', 'S', 'p-parent', 'own');"
          "INSERT INTO attendance_record (id, school_id, student_id, sub_class_id, on_date, status) VALUES"
          " ('a-own', 'S', 'own', 'c-s', '2025-03-03', 'late'), ('a-other', 'S', 'other', 'c-s', '2025-03-03', "
          "'absent');");
}

void TestBackendAttendance::onlyTheDisciplineMasterWrites_data()
{
    QTest::addColumn<QString>("actor");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("discipline master") << u"dm"_s << true;
    QTest::newRow("principal") << u"principal"_s << false;
    QTest::newRow("teacher") << u"teacher"_s << false;
    QTest::newRow("parent") << u"parent"_s << false;
}

// Tries an insert and an update as the actor, then reads both back as the discipline master, who
// sees the whole register of S.
void TestBackendAttendance::onlyTheDisciplineMasterWrites()
{
    QFETCH(QString, actor);
    QFETCH(bool, allowed);
    const std::string who = actor.toStdString();
    // One id per actor, such as "new-teacher", keeps the rows of different runs apart in the
    // shared database.
    const std::string id = "new-" + who;
    const Reply insert = rest("POST", "attendance_record", record(id, "S", "other", "c-s"), who, kUpsert);
    QVERIFY2(allowed ? insert.status == 201 : insert.status == 403, insert.body.c_str());
    // The status is not judged at once: a PATCH whose rows are hidden from the caller can answer
    // 204 and change nothing. The read that follows shows whether a-other really changed.
    const Reply update = rest("PATCH", "attendance_record?id=eq.a-other", R"({"status":"excused"})", who);
    const std::string status = rest("GET", "attendance_record?select=status&id=eq.a-other", {}, "dm").body;
    QCOMPARE(
        QString::fromStdString(status), allowed ? u"[{\"status\":\"excused\"}]"_s : u"[{\"status\":\"absent\"}]"_s);
    // Looks for the inserted row itself, so a refusal that had still stored something would be
    // caught.
    QCOMPARE(rest("GET", "attendance_record?select=id&id=eq." + id, {}, "dm").array().size(), allowed ? 1 : 0);
    if (allowed) // back as it was for the next row
        QCOMPARE(rest("PATCH", "attendance_record?id=eq.a-other", R"({"status":"absent"})", who).status, 204);
    else
        QVERIFY2(update.status == 403 || update.status == 204, update.body.c_str());
}

void TestBackendAttendance::aRowNamesOnlyItsSchoolsPupilsAndClasses_data()
{
    QTest::addColumn<QString>("actor");
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("allowed");
    // Each refused row from the rival breaks one thing. Here school and class are its own and only
    // the pupil belongs to S.
    QTest::newRow("another school's pupil")
        << u"rival"_s << QString::fromStdString(record("x1", "T", "own", "c-t")) << false;
    QTest::newRow("another school's class")
        << u"rival"_s << QString::fromStdString(record("x2", "T", "t-pupil", "c-s")) << false;
    // School, pupil and class agree with each other this time, so the writer's own school is the
    // only mismatch.
    QTest::newRow("into another school") << u"rival"_s << QString::fromStdString(record("x3", "S", "own", "c-s"))
                                         << false;
    QTest::newRow("the other way round") << u"dm"_s << QString::fromStdString(record("x4", "T", "t-pupil", "c-t"))
                                         << false;
    // The accepted case shows that the body's shape is valid, so the refusals above come from whom
    // and what the rows name.
    QTest::newRow("its own") << u"rival"_s << QString::fromStdString(record("x5", "T", "t-pupil", "c-t")) << true;
}

void TestBackendAttendance::aRowNamesOnlyItsSchoolsPupilsAndClasses()
{
    QFETCH(QString, actor);
    QFETCH(QString, row);
    QFETCH(bool, allowed);
    const Reply reply = rest("POST", "attendance_record", row.toStdString(), actor.toStdString(), kUpsert);
    if (allowed)
        QCOMPARE(reply.status, 201);
    else
        QVERIFY2(reply.status >= 400, reply.body.c_str());
    const std::string id = QJsonDocument::fromJson(row.toUtf8()).object().value(u"id"_s).toString().toStdString();
    // Whichever school it went into, its discipline master would see it.
    const auto found = rest("GET", "attendance_record?select=id&id=eq." + id, {}, "dm").array().size()
        + rest("GET", "attendance_record?select=id&id=eq." + id, {}, "rival").array().size();
    QCOMPARE(found, allowed ? 1 : 0);
}

void TestBackendAttendance::familiesReadTheirOwnRowsOnly()
{
    // The parent and the teacher send the same query. The teacher's two rows prove that a-other is
    // there, so its absence from the parent's answer is the access rule at work.
    QCOMPARE(rest("GET", "attendance_record?select=id&on_date=eq.2025-03-03&order=id", {}, "parent").body,
        std::string(R"([{"id":"a-own"}])"));
    QCOMPARE(
        rest("GET", "attendance_record?select=id&on_date=eq.2025-03-03&order=id", {}, "teacher").array().size(), 2);
    // A read outside one's school gives an empty list, not an error. The filter on S matters,
    // since the rival's own x5 would otherwise appear.
    QCOMPARE(rest("GET", "attendance_record?select=id&school_id=eq.S", {}, "rival").body, std::string("[]"));
    // Sync is a second way to the same rows, so the family rule has to hold there as well as on
    // the REST route.
    const Reply pull
        = m_server->send("POST", "/sync/v1/pull", R"({"buckets":{},"limit":10000})", m_tokens.at("parent"));
    QCOMPARE(pull.status, 200);
    // Checked first, so that the next line can't pass merely because the pull came back empty.
    // Searching the raw text works as neither id is part of the other.
    QVERIFY2(pull.body.find("a-own") != std::string::npos, pull.body.c_str());
    QVERIFY2(pull.body.find("a-other") == std::string::npos, pull.body.c_str());
}

QTEST_GUILESS_MAIN(TestBackendAttendance)
#include "test_backend_attendance.moc"
