// The pupil register on the server: the office roles add and edit pupils, the leadership alone deletes them and
// only while nothing hangs from them; the student code is the server's; pupils' photos are read by the school's
// staff, the pupil's own parents and the pupil, and by no other family.
#include "support/backend_fixture.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace quillora::backend;
using namespace quillora::backend::testing;

namespace {

// Uploads go to this path followed by school, pupil and file, as in S/s1/a.jpg. The photo test
// reads the same object back through the longer authenticated path.
constexpr const char* photo = "/storage/v1/object/student-photos/";

// Comparing the code as well as the status tells a missing permission, 42501, from a blocking
// reference, 23503. A body without the member gives an empty string.
std::string errorCode(const Reply& reply)
{
    return reply.object().value(QLatin1String("code")).toString().toStdString();
}

} // namespace

// One server and one set of accounts serve the whole class, while init() puts the pupils back
// before each test function and each data row. A test may therefore rename or delete s1 and s2,
// but what it changes outside the tables init() clears stays for the tests after it.
class TestBackendStudents : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void registerWritesByRole_data();
    void registerWritesByRole();
    void theServerAssignsTheCode();
    void genderIsStoredAsTheSchoolKeepsIt_data();
    void genderIsStoredAsTheSchoolKeepsIt();
    void deletionKeepsPupilsWithRecords_data();
    void deletionKeepsPupilsWithRecords();
    void anotherSchoolWritesNoPupilHere();
    void photosReachTheirFamilyOnly_data();
    void photosReachTheirFamilyOnly();

private:
    // A name that was not signed up makes at() throw, so a misspelt actor stops the test instead
    // of going out as a call without a token.
    Reply rest(const std::string& method, const std::string& path, const std::string& actor,
        const std::string& body = {}, const httplib::Headers& headers = {})
    {
        return m_server->send(method, "/rest/v1/" + path, body, m_tokens.at(actor), headers);
    }

    std::unique_ptr<BackendFixture> m_server;
    // One entry is not a token: "pupil-uid" holds the account id that init() needs to tie s1 to
    // the pupil's account.
    std::map<std::string, std::string> m_tokens; // actor → access token
};

// Accounts are created through the server, their people and roles by SQL that is gathered in one
// string and run at the end. The tokens are issued before those rows exist, so the server has to
// find the roles when a request arrives, not in the token.
void TestBackendStudents::initTestCase()
{
    m_server = std::make_unique<BackendFixture>();
    std::string sql = "INSERT INTO school (id, name, school_code) VALUES ('S', 'School', 'K7QDMX'), "
                      "('T', 'Other', 'T9RTWX');";
    const std::vector<std::pair<std::string, std::string>> actors {{"principal", "S"}, {"proprietor", "S"},
        {"vice_principal", "S"}, {"secretary", "S"}, {"accountant", "S"}, {"school_it", "S"},
        {"discipline_master", "S"}, {"teacher", "S"}, {"class_master", "S"}, {"parent", "S"}, {"other_parent", "S"},
        {"pupil", "S"}, {"intruder", "T"}};
    int n = 0;
    for (const auto& [actor, school] : actors) {
        const QJsonObject session = m_server->signUp(actor + "@school.test");
        m_tokens[actor] = BackendFixture::token(session);
        const std::string uid = BackendFixture::uid(session);
        // The pupil gets neither a person nor a role: the account is tied to the school through
        // student.auth_user_id alone, which init() writes anew each time from the id kept here.
        if (actor == "pupil") {
            m_tokens["pupil-uid"] = uid;
            continue;
        }
        sql += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-" + actor + "', '" + uid + "', '" + actor
            + "');";
        // Two actors are not named after their role: intruder is a principal, but of school T, and
        // other_parent is a parent whose child is s2. A refusal of either turns on the school or
        // the family, not on a lesser role.
        const std::string role = actor == "intruder" ? "principal" : actor == "other_parent" ? "parent" : actor;
        sql += "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES ('r"
            + std::to_string(++n) + "', '" + school + "', 'p-" + actor + "', '" + role + "', 1);";
    }
    // Both schools get a class named 1A, c1 in S and ct in T, so that a pupil can be pointed at
    // the wrong school's class.
    m_server->sql(sql
        + "INSERT INTO level (id, school_id, name, order_index) VALUES ('L1', 'S', 'Form 1', 1), "
          "('LT', 'T', 'Form 1', 1);"
          "INSERT INTO sub_class (id, school_id, level_id, name) VALUES ('c1', 'S', 'L1', '1A'), "
          "('ct', 'T', 'LT', '1A');");
}

void TestBackendStudents::init()
{
    // Rows that point at a pupil go before the pupils, which keeps the deletion valid where
    // references are enforced. Then s1 returns with an account and p-parent as guardian, s2
    // without an account and with p-other_parent.
    m_server->sql("DELETE FROM guardian_link; DELETE FROM mark; DELETE FROM report_card; DELETE FROM payment;"
                  "DELETE FROM attendance_record; DELETE FROM class_attendance_record; DELETE FROM student;"
                  "INSERT INTO student (id, school_id, first_name, last_name, current_sub_class_id, student_code, "
                  "auth_user_id) VALUES ('s1', 'S', 'Ada', 'One', 'c1', 'K7QDMX-STU-0001', '"
        + m_tokens.at("pupil-uid")
        + "'), ('s2', 'S', 'Ben', 'Two', 'c1', 'K7QDMX-STU-0002', NULL);"
          "INSERT INTO guardian_link (id, school_id, guardian_person_id, student_id) VALUES "
          "('g1', 'S', 'p-parent', 's1'), ('g2', 'S', 'p-other_parent', 's2');");
}

void TestBackendStudents::registerWritesByRole_data()
{
    QTest::addColumn<QString>("actor");
    QTest::addColumn<bool>("writes"); // inserts and updates
    // Deletion has its own column because five office roles may edit a pupil but not remove one.
    QTest::addColumn<bool>("deletes");
    for (const char* actor : {"principal", "proprietor"})
        QTest::newRow(actor) << QString::fromLatin1(actor) << true << true;
    for (const char* actor : {"vice_principal", "secretary", "accountant", "school_it", "discipline_master"})
        QTest::newRow(actor) << QString::fromLatin1(actor) << true << false;
    for (const char* actor : {"teacher", "class_master", "parent", "pupil", "intruder"})
        QTest::newRow(actor) << QString::fromLatin1(actor) << false << false;
}

void TestBackendStudents::registerWritesByRole()
{
    QFETCH(QString, actor);
    QFETCH(bool, writes);
    QFETCH(bool, deletes);
    const std::string who = actor.toStdString();
    const Reply insert = rest("POST", "student", who,
        R"({"id":"new-1","school_id":"S","first_name":"Cy","last_name":"New","status":"enrolled","version":0})");
    QVERIFY2((insert.status == 201) == writes, insert.body.c_str());
    if (!writes)
        QCOMPARE(errorCode(insert), std::string("42501"));

    // The answer is not checked, since a filter that finds no row the actor may write need not be
    // an error. The principal reads the name back instead.
    rest("PATCH", "student?id=eq.s2", who, R"({"first_name":"Changed"})");
    const Reply read = rest("GET", "student?select=first_name&id=eq.s2", "principal");
    QCOMPARE(read.array().at(0).toObject().value(QLatin1String("first_name")).toString(),
        writes ? QStringLiteral("Changed") : QStringLiteral("Ben"));

    // This too is judged by what is left. It comes last because it removes the row that the update
    // was read from.
    rest("DELETE", "student?id=eq.s2", who);
    QCOMPARE(rest("GET", "student?select=id&id=eq.s2", "principal").array().size(), deletes ? 0 : 1);
}

void TestBackendStudents::theServerAssignsTheCode()
{
    // Two pupils in one request make the server hand out two codes together. The Prefer header
    // asks for the stored rows in the answer, where the codes are read.
    const Reply first = rest("POST", "student", "secretary",
        R"([{"id":"n1","school_id":"S","first_name":"A","version":0},{"id":"n2","school_id":"S","first_name":"B","version":0}])",
        {{"Prefer", "return=representation"}});
    QCOMPARE(first.status, 201);
    const QRegularExpression form(QStringLiteral("^K7QDMX-STU-\\d{4}$"));
    // Starts with the codes of s1 and s2 and grows in the loop, so n2 is compared with n1 too.
    QSet<QString> codes {QStringLiteral("K7QDMX-STU-0001"), QStringLiteral("K7QDMX-STU-0002")};
    for (const auto& row : first.array()) {
        const QString code = row.toObject().value(QLatin1String("student_code")).toString();
        QVERIFY2(form.match(code).hasMatch(), qPrintable(code));
        QVERIFY2(!codes.contains(code), qPrintable(code));
        codes.insert(code);
    }
    // Nobody writes a code: not on insert, not later, not the leadership.
    const Reply chosen
        = rest("POST", "student", "principal", R"({"id":"n3","school_id":"S","student_code":"K7QDMX-STU-9999"})");
    // The code sent has the school's prefix and four digits, so the refusal is about who writes it
    // and not about its form.
    QCOMPARE(chosen.status, 403);
    const Reply changed = rest("PATCH", "student?id=eq.s1", "principal", R"({"student_code":"EASY-1"})");
    QCOMPARE(changed.status, 403);
    QCOMPARE(rest("GET", "student?select=student_code&id=eq.s1", "principal")
                 .array()
                 .at(0)
                 .toObject()
                 .value(QLatin1String("student_code"))
                 .toString(),
        QStringLiteral("K7QDMX-STU-0001"));
}

// Whatever word a device writes, inserting or changing, the row keeps "M" or "F"; a word that names no gender is
// kept as written.
void TestBackendStudents::genderIsStoredAsTheSchoolKeepsIt_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("stored");
    QTest::newRow("male") << "male"
                          << "M";
    QTest::newRow("Fille") << "Fille"
                           << "F";
    QTest::newRow("F") << "F"
                       << "F";
    QTest::newRow("unknown") << "x"
                             << "x";
}

void TestBackendStudents::genderIsStoredAsTheSchoolKeepsIt()
{
    QFETCH(QString, written);
    QFETCH(QString, stored);
    // The word goes into the JSON unescaped, so the data rows must not hold quotes or backslashes.
    const std::string word = written.toStdString();
    QCOMPARE(rest("POST", "student", "principal",
                 R"({"id":"g-1","school_id":"S","first_name":"Cy","gender":")" + word + R"(","version":0})")
                 .status,
        201);
    QCOMPARE(rest("PATCH", "student?id=eq.s2", "principal", R"({"gender":")" + word + R"("})").status, 204);
    for (const char* id : {"g-1", "s2"})
        QCOMPARE(rest("GET", std::string("student?select=gender&id=eq.") + id, "principal")
                     .array()
                     .at(0)
                     .toObject()
                     .value(QLatin1String("gender"))
                     .toString(),
            stored);
}

void TestBackendStudents::deletionKeepsPupilsWithRecords_data()
{
    // Each statement gives s2 a single kind of record, so a failing row names the table that did
    // not hold the pupil back. The empty string marks the case where deletion must succeed.
    QTest::addColumn<QString>("records");
    QTest::newRow("a mark") << "INSERT INTO mark (id, school_id, student_id, score) VALUES ('m1', 'S', 's2', 12)";
    QTest::newRow("a report card") << "INSERT INTO report_card (id, school_id, student_id) VALUES ('rc1', 'S', 's2')";
    QTest::newRow("a payment")
        << "INSERT INTO payment (id, school_id, student_id, amount) VALUES ('pa1', 'S', 's2', 5)";
    QTest::newRow("a daily register")
        << "INSERT INTO attendance_record (id, school_id, student_id, status) VALUES ('a1', 'S', 's2', 'absent')";
    QTest::newRow("a lesson register") << "INSERT INTO class_attendance_record (id, school_id, student_id, "
                                          "sub_class_id) VALUES ('ca1', 'S', 's2', 'c1')";
    QTest::newRow("nothing") << QString();
}

void TestBackendStudents::deletionKeepsPupilsWithRecords()
{
    QFETCH(QString, records);
    if (!records.isEmpty())
        m_server->sql(records.toStdString());
    // Another pupil's records do not hold this one back.
    m_server->sql("INSERT INTO mark (id, school_id, student_id, score) VALUES ('m-s1', 'S', 's1', 10)");
    const Reply reply = rest("DELETE", "student?id=eq.s2", "principal");
    // s2 still has the guardian link g2 from init(), so this case also shows that a guardian alone
    // does not hold a pupil back.
    if (records.isEmpty()) {
        QCOMPARE(reply.status, 204);
        QCOMPARE(rest("GET", "student?select=id&id=eq.s2", "principal").array().size(), 0);
        return;
    }
    QCOMPARE(reply.status, 409);
    QCOMPARE(errorCode(reply), std::string("23503"));
    QCOMPARE(reply.object().value(QLatin1String("message")).toString(),
        QStringLiteral("delete_blocked:student_has_records"));
    QCOMPARE(rest("GET", "student?select=id&id=eq.s2", "principal").array().size(), 1);
}

void TestBackendStudents::anotherSchoolWritesNoPupilHere()
{
    // Into the school, into its class, or moving one of its pupils out.
    QCOMPARE(rest("POST", "student", "intruder", R"({"id":"x1","school_id":"S","first_name":"X"})").status, 403);
    // The row names the intruder's own school and only the class belongs to S, so checking
    // school_id would not be enough. The case after it tries the reverse, a pupil of S in a class
    // of T.
    QCOMPARE(
        rest("POST", "student", "intruder", R"({"id":"x2","school_id":"T","current_sub_class_id":"c1"})").status, 403);
    QCOMPARE(
        rest("POST", "student", "principal", R"({"id":"x3","school_id":"S","current_sub_class_id":"ct"})").status, 403);
    rest("PATCH", "student?id=eq.s1", "intruder", R"({"school_id":"T"})");
    QCOMPARE(rest("GET", "student?select=id&id=eq.s1", "principal").array().size(), 1);
}

void TestBackendStudents::photosReachTheirFamilyOnly_data()
{
    QTest::addColumn<QString>("actor");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<bool>("writes");
    for (const char* staff : {"principal", "secretary", "teacher"})
        QTest::addRow("%s", staff) << QString::fromLatin1(staff) << "S/s1/a.jpg" << true << true;
    QTest::newRow("the pupil's parent") << "parent"
                                        << "S/s1/a.jpg" << true << false;
    QTest::newRow("the parent, another child") << "parent"
                                               << "S/s2/a.jpg" << false << false;
    QTest::newRow("a parent of another family") << "other_parent"
                                                << "S/s1/a.jpg" << false << false;
    QTest::newRow("the pupil") << "pupil"
                               << "S/s1/a.jpg" << true << false;
    QTest::newRow("the pupil, a classmate") << "pupil"
                                            << "S/s2/a.jpg" << false << false;
    // A file directly under the school's folder names no pupil, so there is no child through whom
    // a parent could be let in.
    QTest::newRow("the parent, a folder of no pupil") << "parent"
                                                      << "S/a.jpg" << false << false;
    QTest::newRow("another school") << "intruder"
                                    << "S/s1/a.jpg" << false << false;
}

void TestBackendStudents::photosReachTheirFamilyOnly()
{
    QFETCH(QString, actor);
    QFETCH(QString, path);
    QFETCH(bool, reads);
    QFETCH(bool, writes);
    const std::string object = path.toStdString();
    // Data rows share paths and init() does not clear storage, so an upload must be able to
    // replace a file.
    const httplib::Headers jpeg {{"Content-Type", "image/jpeg"}, {"x-upsert", "true"}};
    // The known bytes are put back first, since an earlier staff row has overwritten them.
    QCOMPARE(m_server->send("POST", photo + object, "jpeg bytes", m_tokens.at("principal"), jpeg).status, 200);
    const Reply read = m_server->send(
        "GET", "/storage/v1/object/authenticated/student-photos/" + object, {}, m_tokens.at(actor.toStdString()));
    QVERIFY2((read.status == 200) == reads, read.body.c_str());
    if (reads)
        QCOMPARE(read.body, std::string("jpeg bytes"));
    // Writing comes after reading because a permitted upload changes the bytes that the read
    // compares.
    const Reply write = m_server->send("POST", photo + object, "other", m_tokens.at(actor.toStdString()), jpeg);
    QVERIFY2((write.status == 200) == writes, write.body.c_str());
}

// Runs the class on a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is declared in a .cpp.
QTEST_GUILESS_MAIN(TestBackendStudents)
#include "test_backend_students.moc"
