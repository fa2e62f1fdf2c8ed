// Who writes a school's lesson register on the server: the lesson's teacher and the class master of its class,
// holding a teaching or leading role of the school; another teacher, a leader who neither teaches the lesson nor
// leads the class, and anyone of another school are refused, whether they insert, patch or delete.
#include "support/backend_fixture.h"

#include <QTest>

using namespace quillora::backend;
using namespace quillora::backend::testing;
using namespace Qt::StringLiterals;

namespace {

// Checks who may write class_attendance_record rows by trying the same writes as different people.
// initTestCase seeds two schools and two records of the pupil ben; each data row then upserts a
// new record and, where it names a seeded one, patches and deletes that too. Outcomes are read
// back through staff of both schools, because a filtered write may change nothing and still answer
// without an error. The seeded records are shared by the data rows and by staffAndFamiliesRead,
// which runs last, so a case that deletes one has to put it back.
const httplib::Headers kUpsert {{"Prefer", "resolution=merge-duplicates"}};

// Builds a full record for one fixed slot, period 2 on 2025-03-04; day_of_week 2 fits that date, a
// Tuesday, counting from Monday as 1. The teacher given is also written as recorded_by, so a case
// that names another teacher names another recorder with it.
std::string record(const std::string& id, const std::string& klass, const std::string& subject,
    const std::string& teacher, const std::string& school = "S", const std::string& student = "ada")
{
    return R"({"id":")" + id + R"(","school_id":")" + school + R"(","student_id":")" + student + R"(","sub_class_id":")"
        + klass + R"(","subject_id":")" + subject + R"(","teacher_person_id":")" + teacher
        + R"(","on_date":"2025-03-04","day_of_week":2,"period":2,"is_extra":0,"status":"absent",)"
        + R"("marking_mode":"absentees","taken_at":"2025-03-04T10:00:00.000","recorded_by":")" + teacher
        + R"(","version":0})";
}

} // namespace

class TestBackendLessonRegister : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void onlyTheLessonsTeacherAndTheClassMasterWrite_data();
    void onlyTheLessonsTeacherAndTheClassMasterWrite();
    void staffAndFamiliesRead();

private:
    // Sends a call as the named actor. An actor without a token makes at() throw, so a misspelt
    // name in a data row stops the test instead of sending an anonymous call.
    Reply rest(const std::string& method, const std::string& path, const std::string& body, const std::string& actor,
        const httplib::Headers& headers = {})
    {
        return m_server->send(method, "/rest/v1/" + path, body, m_tokens.at(actor), headers);
    }

    // How many rows with this id either school's staff see.
    qsizetype stored(const std::string& id)
    {
        const std::string path = "class_attendance_record?select=id&id=eq." + id;
        // The principal reads for school S and the rival for T, so a record is found whichever
        // school it landed in: w11 gives 0 + 1 = 1. A record visible to both would count 2 and
        // fail the comparison with 1.
        return rest("GET", path, {}, "principal").array().size() + rest("GET", path, {}, "rival").array().size();
    }
    QString statusOf(const std::string& id)
    {
        // Read as the principal of S, so this serves records of S; a record that is gone gives an
        // empty string, which equals neither "present" nor "absent".
        const QJsonArray rows
            = rest("GET", "class_attendance_record?select=status&id=eq." + id, {}, "principal").array();
        return rows.isEmpty() ? QString() : rows.first().toObject().value(u"status"_s).toString();
    }

    std::unique_ptr<BackendFixture> m_server;
    std::map<std::string, std::string> m_tokens; // actor → token
};

void TestBackendLessonRegister::initTestCase()
{
    m_server = std::make_unique<BackendFixture>();
    std::string sql = "INSERT INTO school (id, name, verification_status) VALUES ('S', 'Hill', 'verified'), "
                      "('T', 'Other', 'verified');";
    for (const char* actor : {"english", "maths", "master", "principal", "counsellor", "parent", "rival"}) {
        const QJsonObject session = m_server->signUp(std::string(actor) + "@lessons.test");
        m_tokens[actor] = BackendFixture::token(session);
        sql += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-" + std::string(actor) + "', '"
            + BackendFixture::uid(session) + "', '" + actor + "');";
    }
    // English and Maths in class c-s have a teacher each, History has none, and p-master leads the
    // class. The seeded records belong to ben while record() defaults to ada, which keeps the
    // upserts of the data rows apart from them.
    m_server->sql(sql
        + "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES"
          " ('r1', 'S', 'p-english', 'teacher', 1), ('r2', 'S', 'p-maths', 'teacher', 1),"
          " ('r3', 'S', 'p-master', 'class_master', 1), ('r4', 'S', 'p-principal', 'principal', 1),"
          " ('r5', 'S', 'p-counsellor', 'guidance_counselor', 1), ('r6', 'S', 'p-parent', 'parent', 1),"
          " ('r7', 'T', 'p-rival', 'teacher', 1);"
          "INSERT INTO staff_employment (id, school_id, person_id) VALUES ('e1', 'S', 'p-english'),"
          " ('e2', 'S', 'p-maths'), ('e3', 'S', 'p-master'), ('e4', 'S', 'p-principal'), ('e5', 'S', 'p-counsellor'),"
          " ('e7', 'T', 'p-rival');"
          "INSERT INTO sub_class (id, school_id, name, class_master_person_id) VALUES"
          " ('c-s', 'S', 'Form 2B', 'p-master'), ('c-t', 'T', 'T1', NULL);"
          "INSERT INTO subject (id, school_id, name) VALUES ('en', 'S', 'English'), ('ma', 'S', 'Maths'),"
          " ('hi', 'S', 'History'), ('tm', 'T', 'Maths');"
          "INSERT INTO subject_offering (id, school_id, sub_class_id, subject_id, teacher_person_id) VALUES"
          " ('o-en', 'S', 'c-s', 'en', 'p-english'), ('o-ma', 'S', 'c-s', 'ma', 'p-maths'),"
          " ('o-hi', 'S', 'c-s', 'hi', NULL), ('o-t', 'T', 'c-t', 'tm', 'p-rival');"
          "INSERT INTO student (id, school_id, first_name, last_name, current_sub_class_id) VALUES"
          " ('ada', 'S', 'Ada', 'Obi', 'c-s'), ('ben', 'S', 'Ben', 'Eze', 'c-s'), ('tom', 'T', 'Tom', 'Tall', 'c-t');"
          "INSERT INTO guardian_link (id, school_id, guardian_person_id, student_id) VALUES"
          " ('g1', 'S', 'p-parent', 'ada');"
          "INSERT INTO class_attendance_record (id, school_id, student_id, sub_class_id, subject_id, "
          "teacher_person_id, on_date, period, status) VALUES"
          " ('maths-ben', 'S', 'ben', 'c-s', 'ma', 'p-maths', '2025-03-04', 3, 'present'),"
          " ('en-ben', 'S', 'ben', 'c-s', 'en', 'p-english', '2025-03-03', 1, 'present');");
}

void TestBackendLessonRegister::onlyTheLessonsTeacherAndTheClassMasterWrite_data()
{
    QTest::addColumn<QString>("actor");
    QTest::addColumn<QString>("row"); // inserted
    // Empty when the case has no existing record to try; the patch and delete steps are then
    // skipped.
    QTest::addColumn<QString>("patched"); // an existing row patched
    QTest::addColumn<bool>("allowed");
    const auto row = [](const char* id, const char* klass, const char* subject, const char* teacher,
                         const char* school = "S", const char* student = "ada") {
        return QString::fromStdString(record(id, klass, subject, teacher, school, student));
    };
    // The ids w1 to w11 differ from row to row because inserted records are not removed; a reused
    // id would make stored() count an earlier case's record.
    QTest::newRow("the lesson's teacher") << u"english"_s << row("w1", "c-s", "en", "p-english") << u"en-ben"_s << true;
    // The caller names herself as teacher of the Maths lesson, but its offering o-ma names
    // p-maths.
    QTest::newRow("another teacher's lesson")
        << u"english"_s << row("w2", "c-s", "ma", "p-english") << u"maths-ben"_s << false;
    QTest::newRow("a lesson offered to nobody")
        << u"english"_s << row("w3", "c-s", "hi", "p-english") << QString() << false;
    // The teacher named need not be the caller: the class master writes a record that carries
    // p-maths.
    QTest::newRow("the class master, another teacher's lesson")
        << u"master"_s << row("w4", "c-s", "ma", "p-maths") << u"maths-ben"_s << true;
    // The same History lesson is refused to the English teacher in w3, so the difference is
    // leading the class.
    QTest::newRow("the class master, a lesson offered to nobody")
        << u"master"_s << row("w5", "c-s", "hi", "p-master") << QString() << true;
    QTest::newRow("a principal who does not teach it")
        << u"principal"_s << row("w6", "c-s", "en", "p-principal") << u"en-ben"_s << false;
    QTest::newRow("a counsellor") << u"counsellor"_s << row("w7", "c-s", "en", "p-counsellor") << QString() << false;
    // Apart from its id this is the record accepted in w1, so the refusal is down to who sends it.
    QTest::newRow("a parent") << u"parent"_s << row("w8", "c-s", "en", "p-english") << QString() << false;
    QTest::newRow("another school's teacher into this school")
        << u"rival"_s << row("w9", "c-s", "en", "p-rival") << u"en-ben"_s << false;
    // School, class, subject and teacher are all the rival's own; the pupil ada is the one thing
    // that sets this apart from the accepted w11.
    QTest::newRow("another school's teacher naming this school's pupil")
        << u"rival"_s << row("w10", "c-t", "tm", "p-rival", "T", "ada") << QString() << false;
    QTest::newRow("another school's teacher, own lesson")
        << u"rival"_s << row("w11", "c-t", "tm", "p-rival", "T", "tom") << QString() << true;
}

void TestBackendLessonRegister::onlyTheLessonsTeacherAndTheClassMasterWrite()
{
    QFETCH(QString, actor);
    QFETCH(QString, row);
    QFETCH(QString, patched);
    QFETCH(bool, allowed);
    const std::string who = actor.toStdString();
    const Reply insert = rest("POST", "class_attendance_record", row.toStdString(), who, kUpsert);
    // A refused insert has to answer with an error, whereas a refused patch further down may also
    // answer 204.
    QVERIFY2(allowed ? insert.status == 201 : insert.status >= 400, insert.body.c_str());
    const std::string id = QJsonDocument::fromJson(row.toUtf8()).object().value(u"id"_s).toString().toStdString();
    QCOMPARE(stored(id), allowed ? 1 : 0);
    if (patched.isEmpty())
        return;
    const std::string target = patched.toStdString();
    const Reply update = rest("PATCH", "class_attendance_record?id=eq." + target, R"({"status":"absent"})", who);
    // The seeded status is "present", so an unchanged value shows that the patch did not reach the
    // record.
    QCOMPARE(statusOf(target), allowed ? u"absent"_s : u"present"_s);
    // 403 is an outright refusal; 204 fits a filter that matched no record the caller may change.
    // The status read above is what proves that nothing was written.
    if (!allowed)
        QVERIFY2(update.status == 403 || update.status == 204, update.body.c_str());
    // Undoes an allowed patch by direct SQL, so that the delete starts from the same status in
    // either case.
    m_server->sql("UPDATE class_attendance_record SET status = 'present' WHERE id = '" + target + "'");
    // A delete is a write of the rows it removes.
    const Reply removal = rest("DELETE", "class_attendance_record?id=eq." + target, {}, who);
    Q_UNUSED(removal);
    // The delete is judged by what is left and not by its status, since removing nothing may also
    // count as success.
    QCOMPARE(stored(target), allowed ? 0 : 1);
    // The record put back has no teacher_person_id, and en-ben comes back with date 2025-03-04 and
    // period 3 in place of 2025-03-03 and period 1. That is enough here, because later checks look
    // at its id and status alone.
    if (allowed) // back for the next rows
        m_server->sql("INSERT INTO class_attendance_record (id, school_id, student_id, sub_class_id, subject_id, "
                      "on_date, period, status) SELECT '"
            + target + "', 'S', 'ben', 'c-s', '" + (target == "en-ben" ? std::string("en") : std::string("ma"))
            + "', '2025-03-04', 3, 'present'");
}

void TestBackendLessonRegister::staffAndFamiliesRead()
{
    // Expects both seeded records, so it depends on the allowed cases above having restored them.
    // The counsellor may read what the data rows do not let them write.
    QCOMPARE(
        rest("GET", "class_attendance_record?select=id&id=in.(maths-ben,en-ben)", {}, "counsellor").array().size(), 2);
    // The parent is linked to ada, while both records are ben's, so being a parent in the school
    // does not open them.
    QCOMPARE(rest("GET", "class_attendance_record?select=id&id=in.(maths-ben,en-ben)", {}, "parent").array().size(), 0);
    QCOMPARE(rest("GET", "class_attendance_record?select=id&id=in.(maths-ben,en-ben)", {}, "rival").array().size(), 0);
}

QTEST_GUILESS_MAIN(TestBackendLessonRegister)
#include "test_backend_lesson_register.moc"
