// A school's set-up on the server: levels, classes, subjects, offerings, departments, subject groups and who
// teaches what are written by its principal, proprietor, vice-principal or IT officer only; a coefficient is a
// positive number whoever writes it; and a level, class, subject or offering that pupils, marks or registers
// still hang from is not deleted ("delete_blocked:…").
#include "support/backend_fixture.h"

#include <QTest>

using namespace quillora::backend::testing;

namespace {

// School A's levels, classes, subjects and offerings, and a level and class of school B, as they start.
const char* const kStructure
    = "INSERT INTO level (id, school_id, name, order_index) VALUES ('L1', 'SA', 'Form 1', 1),"
      " ('L2', 'SA', 'Form 2', 2), ('LB', 'SB', 'Form 1', 1) ON CONFLICT (id) DO UPDATE SET"
      " school_id = excluded.school_id, name = excluded.name, order_index = excluded.order_index;"
      "INSERT INTO sub_class (id, school_id, level_id, name) VALUES ('c1', 'SA', 'L1', '1A'),"
      " ('c2', 'SA', 'L2', '2A'), ('cb', 'SB', 'LB', 'B1') ON CONFLICT (id) DO UPDATE SET"
      " school_id = excluded.school_id, level_id = excluded.level_id, name = excluded.name;"
      "INSERT INTO subject (id, school_id, name, coefficient) VALUES ('maths', 'SA', 'Maths', 4),"
      " ('art', 'SA', 'Art', 1) ON CONFLICT (id) DO UPDATE SET"
      " school_id = excluded.school_id, name = excluded.name, coefficient = excluded.coefficient;"
      "INSERT INTO subject_offering (id, school_id, subject_id, sub_class_id) VALUES"
      " ('o1', 'SA', 'maths', 'c1'), ('o2', 'SA', 'art', 'c2') ON CONFLICT (id) DO UPDATE SET"
      " school_id = excluded.school_id, subject_id = excluded.subject_id, sub_class_id = excluded.sub_class_id;";

} // namespace

class TestBackendStructure : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void writes_data();
    void writes();
    void deletes_data();
    void deletes();

private:
    std::unique_ptr<BackendFixture> m_server;
    std::map<QString, std::string> m_tokens;
};

void TestBackendStructure::initTestCase()
{
    m_server = std::make_unique<BackendFixture>();
    std::string people;
    std::string roles;
    int n = 0;
    for (const char* role : {"teacher", "hod", "principal", "proprietor", "vice_principal", "school_it"}) {
        const QJsonObject session = m_server->signUp(std::string(role) + "@structure.local");
        m_tokens[QString::fromLatin1(role)] = BackendFixture::token(session);
        people += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-" + std::string(role) + "', '"
            + BackendFixture::uid(session) + "', '" + role + "');";
        roles += std::string(n++ ? ", " : "") + "('r-" + role + "', 'SA', 'p-" + role + "', '" + role + "', 1)";
    }
    m_server->sql(people
        + "INSERT INTO school (id, name) VALUES ('SA', 'School A'), ('SB', 'School B');"
          "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES "
        + roles + ", ('r-b', 'SB', 'p-school_it', 'principal', 0);" + kStructure
        + "INSERT INTO department (id, school_id, name) VALUES ('d1', 'SA', 'Sciences');");
}

void TestBackendStructure::writes_data()
{
    QTest::addColumn<QString>("actor");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");

    struct Case {
        const char* name;
        const char* actor;
        const char* method;
        const char* path;
        const char* body;
        int status;
        const char* code;
    };
    // clang-format off
    const Case cases[] = {
        {"a teacher adds no level", "teacher", "POST", "level", R"({"id":"Lt","school_id":"SA","name":"X","order_index":3})", 403, "42501"},
        {"nor names a class master", "teacher", "PATCH", "sub_class?id=eq.c1", R"({"class_master_person_id":"p-teacher"})", 403, "42501"},
        {"nor a teacher of an offering", "teacher", "PATCH", "subject_offering?id=eq.o1", R"({"teacher_person_id":"p-teacher"})", 403, "42501"},
        {"nor takes a subject", "teacher", "POST", "teacher_subject", R"({"id":"ts-t","school_id":"SA","person_id":"p-teacher","subject_id":"maths"})", 403, "42501"},
        {"nor adds a subject", "teacher", "POST", "subject", R"({"id":"st","school_id":"SA","name":"X","coefficient":1})", 403, "42501"},
        {"nor a department", "teacher", "POST", "department", R"({"id":"dt","school_id":"SA","name":"X"})", 403, "42501"},
        {"nor a subject group", "teacher", "POST", "subject_group", R"({"id":"gt","school_id":"SA","name":"X"})", 403, "42501"},
        {"nor deletes a class", "teacher", "DELETE", "sub_class?id=eq.c1", "", 403, "42501"},
        {"nor adds a lesson", "teacher", "POST", "timetable_slot", R"({"id":"tt-t","school_id":"SA","sub_class_id":"c1","day_of_week":1,"period":1})", 403, "42501"},
        {"the IT officer adds a lesson", "school_it", "POST", "timetable_slot", R"({"id":"tt-i","school_id":"SA","sub_class_id":"c1","day_of_week":1,"period":1})", 201, ""},
        {"a teacher still reads the timetable", "teacher", "GET", "timetable_slot?select=id", "", 200, ""},
        {"the IT officer sets the school's week", "school_it", "PATCH", "school?id=eq.SA", R"({"tt_periods_per_day":7,"tt_days":"1,2,3,4,5","tt_break_period":4,"tt_closing_time":"15:30","tt_period_minutes":50})", 204, ""},
        {"but renames no school", "school_it", "PATCH", "school?id=eq.SA", R"({"name":"Renamed"})", 403, "42501"},
        {"nor changes its document language", "school_it", "PATCH", "school?id=eq.SA", R"({"default_language":"fr","tt_days":"1,2,3"})", 403, "42501"},
        {"nor another school's week", "school_it", "PATCH", "school?id=eq.SB", R"({"tt_days":"1"})", 204, ""},
        {"a teacher sets no week", "teacher", "PATCH", "school?id=eq.SA", R"({"tt_days":"1"})", 403, "42501"},
        {"the principal renames the school", "principal", "PATCH", "school?id=eq.SA", R"({"name":"School A"})", 204, ""},
        {"the IT officer sets a level's week", "school_it", "PATCH", "level?id=eq.L1", R"({"tt_periods_per_day":8})", 204, ""},
        {"a head of department neither", "hod", "PATCH", "subject?id=eq.maths", R"({"name":"Mathematics"})", 403, "42501"},
        {"a teacher still reads them", "teacher", "GET", "subject_offering?select=id", "", 200, ""},
        {"the principal adds a level", "principal", "POST", "level", R"({"id":"Lp","school_id":"SA","name":"Form 3","order_index":3})", 201, ""},
        {"and names a class master", "principal", "PATCH", "sub_class?id=eq.c1", R"({"class_master_person_id":"p-teacher"})", 204, ""},
        {"the vice-principal assigns a teacher", "vice_principal", "PATCH", "subject_offering?id=eq.o1", R"({"teacher_person_id":"p-teacher"})", 204, ""},
        {"and records who teaches what", "vice_principal", "POST", "teacher_subject", R"({"id":"ts-v","school_id":"SA","person_id":"p-teacher","subject_id":"maths"})", 201, ""},
        {"the IT officer adds a department", "school_it", "POST", "department", R"({"id":"di","school_id":"SA","name":"Arts"})", 201, ""},
        {"the proprietor adds a subject group", "proprietor", "POST", "subject_group", R"({"id":"gp","school_id":"SA","name":"Sciences"})", 201, ""},
        {"an inactive principal of B writes nothing there", "school_it", "POST", "level", R"({"id":"Lb","school_id":"SB","name":"X","order_index":2})", 403, "42501"},
        {"a positive coefficient", "principal", "POST", "subject", R"({"id":"s1","school_id":"SA","name":"Chem","coefficient":0.5})", 201, ""},
        {"no zero coefficient", "principal", "POST", "subject", R"({"id":"s2","school_id":"SA","name":"Chem","coefficient":0})", 400, "23514"},
        {"no negative coefficient", "principal", "PATCH", "subject?id=eq.maths", R"({"coefficient":-2})", 400, "23514"},
        {"no coefficient in words", "principal", "PATCH", "subject?id=eq.maths", R"({"coefficient":"two"})", 400, ""},
        {"an empty coefficient counts as one", "principal", "PATCH", "subject?id=eq.art", R"({"coefficient":null})", 204, ""},
    };
    // clang-format on
    for (const auto& c : cases)
        QTest::newRow(c.name) << QString::fromLatin1(c.actor) << QString::fromLatin1(c.method)
                              << QString::fromLatin1(c.path) << QString::fromLatin1(c.body) << c.status
                              << QString::fromLatin1(c.code);
}

void TestBackendStructure::writes()
{
    QFETCH(QString, actor);
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QString, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    const Reply reply = m_server->send(method.toStdString(), "/rest/v1/" + path.toStdString(), body.toStdString(),
        m_tokens.at(actor), {{"Prefer", "resolution=merge-duplicates"}});
    QCOMPARE(reply.status, status);
    if (!code.isEmpty())
        QCOMPARE(reply.object().value(QLatin1String("code")).toString(), code);
    if (method == QLatin1String("GET"))
        QVERIFY(!reply.array().isEmpty());
}

void TestBackendStructure::deletes_data()
{
    QTest::addColumn<QString>("fixture"); // what hangs from the rows
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("blocker"); // empty: deleted

    const char* const pupil = "INSERT INTO student (id, school_id, first_name, status, current_sub_class_id) VALUES "
                              "('st', 'SA', 'Ada', 'enrolled', 'c1')";
    const char* const mark = "INSERT INTO assessment (id, school_id, subject_offering_id) VALUES ('a1', 'SA', 'o1');"
                             "INSERT INTO mark (id, school_id, assessment_id, score) VALUES ('m1', 'SA', 'a1', 12)";
    const char* const register_ = "INSERT INTO class_attendance_record (id, school_id, sub_class_id, status) VALUES "
                                  "('ar', 'SA', 'c1', 'present')";
    QTest::newRow("class with a pupil") << pupil << "sub_class?id=eq.c1"
                                        << "has_pupils";
    QTest::newRow("pupils come before marks")
        << QString::fromLatin1(pupil) + QLatin1Char(';') + QLatin1String(mark) << "sub_class?id=eq.c1"
        << "has_pupils";
    QTest::newRow("a withdrawn pupil does not count")
        << "INSERT INTO student (id, school_id, first_name, status, current_sub_class_id) VALUES "
           "('st', 'SA', 'Ada', 'withdrawn', 'c1')"
        << "sub_class?id=eq.c1"
        << "";
    QTest::newRow("class with marks") << mark << "sub_class?id=eq.c1"
                                      << "has_marks";
    QTest::newRow("class with registers") << register_ << "sub_class?id=eq.c1"
                                          << "has_lesson_registers";
    QTest::newRow("level of such a class") << pupil << "level?id=eq.L1"
                                           << "has_pupils";
    QTest::newRow("another level") << pupil << "level?id=eq.L2"
                                   << "";
    QTest::newRow("subject with marks") << mark << "subject?id=eq.maths"
                                        << "has_marks";
    QTest::newRow("its offering") << mark << "subject_offering?id=eq.o1"
                                  << "has_marks";
    QTest::newRow("an assessment without marks") << "INSERT INTO assessment (id, school_id, subject_offering_id) "
                                                    "VALUES ('a1', 'SA', 'o1')"
                                                 << "subject_offering?id=eq.o1"
                                                 << "";
    QTest::newRow("sequence with an assessment")
        << "INSERT INTO sequence (id, school_id, name) VALUES ('q1', 'SA', 'Sequence 1');"
           "INSERT INTO assessment (id, school_id, subject_offering_id, sequence_id) VALUES ('a1', 'SA', 'o1', 'q1')"
        << "sequence?id=eq.q1"
        << "has_tests";
    QTest::newRow("sequence without one")
        << "INSERT INTO sequence (id, school_id, name) VALUES ('q1', 'SA', 'Sequence 1');"
           "INSERT INTO assessment (id, school_id, subject_offering_id) VALUES ('a1', 'SA', 'o1')"
        << "sequence?id=eq.q1"
        << "";
    QTest::newRow("a free class") << ""
                                  << "sub_class?id=eq.c2"
                                  << "";
    QTest::newRow("a broad delete with one blocked row") << pupil << "sub_class?school_id=eq.SA"
                                                         << "has_pupils";
}

void TestBackendStructure::deletes()
{
    QFETCH(QString, fixture);
    QFETCH(QString, path);
    QFETCH(QString, blocker);
    m_server->sql(std::string(kStructure)
        + "DELETE FROM student; DELETE FROM mark; DELETE FROM assessment; DELETE FROM class_attendance_record;"
          "DELETE FROM sequence;"
        + fixture.toStdString());
    const std::string table = path.section(QLatin1Char('?'), 0, 0).toStdString();
    const std::string principal = m_tokens.at(QStringLiteral("principal"));
    const auto rows
        = [&] { return m_server->send("GET", "/rest/v1/" + table + "?select=id", {}, principal).array().size(); };
    const auto before = rows();
    const Reply reply = m_server->send("DELETE", "/rest/v1/" + path.toStdString(), {}, principal);
    const auto after = rows();
    if (blocker.isEmpty()) {
        QCOMPARE(reply.status, 204);
        QCOMPARE(after, before - 1);
        return;
    }
    QCOMPARE(reply.status, 409);
    QCOMPARE(reply.object().value(QLatin1String("code")).toString(), QStringLiteral("23503"));
    QCOMPARE(reply.object().value(QLatin1String("message")).toString(), QStringLiteral("delete_blocked:") + blocker);
    QCOMPARE(after, before);
}

QTEST_GUILESS_MAIN(TestBackendStructure)
#include "test_backend_structure.moc"
