// Who writes a new lesson note of a class and subject: the school's IT officer and vice-principals for any; its
// teaching roles for what they teach, lead or head; a principal for a subject they teach; nobody else, and
// nobody of another school. The author named is the caller.
#include "support/backend_fixture.h"

#include <QTest>

using namespace quillora::backend;
using namespace quillora::backend::testing;

// Signs up one account per actor, gives them roles, classes and lessons by SQL, then posts one
// lesson note per data row as the actor that row names. initTestCase runs once and fills both
// m_tokens and the seed, so the ids used in writers_data ("c5a", "maths", "p-teacher") must match
// that seed. writers() builds the JSON body and compares the outcome with the expected one.
// Nothing is cleaned up between rows: accepted notes stay in the shared database, and the body
// carries no id that could clash.
class TestBackendLessonNotes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void writers_data();
    void writers();

private:
    std::unique_ptr<BackendFixture> m_server;
    std::map<std::string, std::string> m_tokens; // actor → access token
};

void TestBackendLessonNotes::initTestCase()
{
    m_server = std::make_unique<BackendFixture>();
    // Maths (department Sciences, headed by the hod) in 5A, taught there by the teacher; the class master leads
    // 6B; the principal teaches Maths somewhere; History is nobody's.
    std::string sql = "INSERT INTO school (id, name) VALUES ('S', 'School'), ('T', 'Other');";
    // Runs on across the loop so that the eleven role assignments get distinct ids, r1 to r11.
    int n = 0;
    for (const std::string actor : {"teacher", "other_teacher", "class_master", "hod", "principal",
             "teaching_principal", "vice_principal", "school_it", "proprietor", "secretary", "intruder"}) {
        const QJsonObject session = m_server->signUp(actor + "@notes.test");
        m_tokens[actor] = BackendFixture::token(session);
        // The intruder holds the same role as school_it, but in school T, so a refusal can be put
        // down to the school and not to the role.
        std::string role = actor == "intruder" ? "school_it" : actor;
        if (role == "other_teacher")
            role = "teacher";
        if (role == "teaching_principal")
            role = "principal";
        const std::string school = actor == "intruder" ? "T" : "S";
        sql += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-" + actor + "', '"
            + BackendFixture::uid(session) + "', '" + actor + "');"
            + "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES ('r" + std::to_string(++n)
            + "', '" + school + "', 'p-" + actor + "', '" + role + "', 1);";
    }
    // These rows name people made in the loop, such as p-hod, so they have to come after it in the
    // batch.
    sql += "INSERT INTO department (id, school_id, name, hod_person_id) VALUES ('dsci', 'S', 'Sciences', 'p-hod');"
           "INSERT INTO subject (id, school_id, name, department_id) VALUES ('maths', 'S', 'Maths', 'dsci'), "
           "('hist', 'S', 'History', NULL);"
           "INSERT INTO sub_class (id, school_id, name, class_master_person_id) VALUES ('c5a', 'S', '5A', NULL), "
           "('c6b', 'S', '6B', 'p-class_master');"
           "INSERT INTO subject_offering (id, school_id, subject_id, sub_class_id, teacher_person_id) VALUES "
           "('o1', 'S', 'maths', 'c5a', 'p-teacher'), ('o2', 'S', 'hist', 'c5a', NULL), "
           "('o3', 'S', 'hist', 'c6b', NULL);"
           "INSERT INTO teacher_subject (id, school_id, person_id, subject_id) VALUES ('t1', 'S', 'p-teacher', "
           "'maths'), ('t2', 'S', 'p-other_teacher', 'maths'), ('t3', 'S', 'p-teaching_principal', 'maths');";
    m_server->sql(sql);
}

void TestBackendLessonNotes::writers_data()
{
    QTest::addColumn<QString>("actor");
    QTest::addColumn<QString>("classId");
    QTest::addColumn<QString>("subjectId");
    QTest::addColumn<QString>("author");
    QTest::addColumn<bool>("written");
    // Values must be streamed in the order and with the types of the columns above; Qt Test checks
    // this when the table is built, not at compile time.
    const auto add = [](const char* tag, const char* actor, const char* klass, const char* subject, const char* author,
                         bool written) {
        QTest::newRow(tag) << QString::fromLatin1(actor) << QString::fromLatin1(klass) << QString::fromLatin1(subject)
                           << QString::fromLatin1(author) << written;
    };
    add("teacher of the lesson", "teacher", "c5a", "maths", "p-teacher", true);
    // Offering o2 puts History in 5A but names no teacher, so teaching Maths to the class gives no
    // right to its History.
    add("teacher, another subject", "teacher", "c5a", "hist", "p-teacher", false);
    // Row t2 lists Maths among this teacher's subjects, but the Maths offering of 5A (o1) names
    // p-teacher.
    add("teacher of the subject, not of that class's lesson", "other_teacher", "c5a", "maths", "", false);
    add("teacher naming another author", "teacher", "c5a", "maths", "p-hod", false);
    // Offering o3 has no teacher, so the right comes from class_master_person_id of 6B.
    add("class master of the class", "class_master", "c6b", "hist", "", true);
    add("class master of another class", "class_master", "c5a", "hist", "", false);
    add("head of the subject's department", "hod", "c5a", "maths", "", true);
    // History has no department, so heading Sciences gives nothing here.
    add("head of department, another subject", "hod", "c5a", "hist", "", false);
    // Row t3 in teacher_subject is enough for a principal, although o1 names someone else; the
    // like row t2 is not enough for a teacher.
    add("principal teaching the subject", "teaching_principal", "c5a", "maths", "", true);
    add("principal not teaching it", "principal", "c5a", "maths", "", false);
    add("vice-principal", "vice_principal", "c5a", "hist", "", true);
    // 6B has no Maths offering, so the IT officer's right does not hang on the lesson being
    // timetabled.
    add("IT officer", "school_it", "c6b", "maths", "", true);
    add("proprietor", "proprietor", "c5a", "maths", "", false);
    add("secretary", "secretary", "c5a", "maths", "", false);
    add("another school's IT officer", "intruder", "c5a", "maths", "", false);
}

void TestBackendLessonNotes::writers()
{
    QFETCH(QString, actor);
    QFETCH(QString, classId);
    QFETCH(QString, subjectId);
    QFETCH(QString, author);
    QFETCH(bool, written);
    std::string row = R"({"school_id":"S","sub_class_id":")" + classId.toStdString() + R"(","subject_id":")"
        + subjectId.toStdString() + R"(","title":"Fractions","status":"draft","coverage_percent":10)";
    // An empty author leaves the field out of the body altogether, instead of sending an empty
    // string.
    if (!author.isEmpty())
        row += R"(,"author_person_id":")" + author.toStdString() + "\"";
    row += "}";
    const Reply reply = m_server->send(
        "POST", "/rest/v1/lesson_note", row, m_tokens.at(actor.toStdString()), {{"Content-Type", "application/json"}});
    QVERIFY2((reply.status == 201) == written, reply.body.c_str());
}

QTEST_GUILESS_MAIN(TestBackendLessonNotes)
#include "test_backend_lesson_notes.moc"
