// Scholarships, their applications and organisations' offers: who publishes, applies, recommends and decides, the
// notices those steps send, and the anonymous top results an organisation reads. Every other school and every
// other organisation is an attacker.
#include "support/backend_fixture.h"

#include "settings.h"

#include <QTest>

using namespace quillora::backend;
using namespace quillora::backend::testing;

// Nine accounts act against one server: staff of schools A and B, pupils, a parent and three
// organisations. The functions run in order and keep their writes, so pupilA must not have applied
// to sx1 before stepsNotifyWhoWaits does, and ap1 moves through its states from one data row to
// the next.
class TestBackendScholarships : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void writesKeepToTheirWriters_data();
    void writesKeepToTheirWriters();
    void decisionsMoveAlongTheirPaths_data();
    void decisionsMoveAlongTheirPaths();
    void stepsNotifyWhoWaits();
    void topStudentsNameNobody();

private:
    // The path starts after /rest/v1/. A name that initTestCase did not sign up makes at() throw.
    // Asking for the representation turns a successful PATCH into 200 with the changed rows, where
    // an empty array means that none matched.
    Reply as(const std::string& who, const std::string& method, const std::string& path, const std::string& body = {})
    {
        return m_server->send(method, "/rest/v1/" + path, body, m_tokens.at(who),
            {{"Prefer", "return=representation"}, {"Content-Type", "application/json"}});
    }
    // Reads as principalA, whichever account made the change, so the result does not depend on
    // what that account may see. It suits applications at school A, such as ap1 and ap2; when no
    // row is visible the string is empty.
    QString statusOf(const std::string& application)
    {
        const Reply reply = as("principalA", "GET", "scholarship_application?select=status&id=eq." + application);
        const QJsonArray rows = reply.array();
        return rows.isEmpty() ? QString() : rows.first().toObject().value(QLatin1String("status")).toString();
    }

    std::unique_ptr<BackendFixture> m_server;
    std::map<std::string, std::string> m_tokens;
    std::map<std::string, std::string> m_uids;
};

void TestBackendScholarships::initTestCase()
{
    // Both rates are set well above the nine sign-ups that follow.
    m_server = std::make_unique<BackendFixture>([](Settings& settings) {
        settings.openRatePerAddress = 1000;
        settings.openRatePerIdentifier = 100;
    });
    // Accounts come first because the seed SQL contains their uids.
    for (const char* who :
        {"principalA", "teacherA", "teacherB", "pupilA", "parentA", "orgX", "orgY", "orgPending", "pupilB"}) {
        const QJsonObject session = m_server->signUp(std::string(who) + "@scholar.test");
        m_tokens[who] = BackendFixture::token(session);
        m_uids[who] = BackendFixture::uid(session);
    }
    // A and B take part in organisations' programmes and C does not, which makes C the school that
    // must be refused as a target.
    std::string sql = "INSERT INTO school (id, name, school_code) VALUES ('A', 'Alpha', 'ALPHAQ'), ('B', 'Beta', "
                      "'BETAQZ'), ('C', 'Gamma', 'GAMMAQ');"
                      "UPDATE school SET accepts_org_programs = 1 WHERE id IN ('A', 'B');";
    // Staff and the parent are tied to their accounts through person; pupils are tied through
    // student.auth_user_id and organisations through organization.auth_user_id.
    for (const char* who : {"principalA", "teacherA", "teacherB", "parentA"})
        sql += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-" + std::string(who) + "', '" + m_uids[who]
            + "', '" + who + "');";
    // sa1 is pupilA's record, in class ca1; sa2 has no account and sits in ca2. The offers differ
    // in what the tests need: sx1 is open, sx2 closed, sxm by merit, sxb aimed at B, sy1 from the
    // other organisation, sa from school A for class ca1. The applications are ap1 (sa2 to sx1),
    // ap2 (sa1 to sa) and apb (sb1 to sy1).
    sql += "INSERT INTO person (id, full_name) VALUES ('p-other', 'Other');"
           "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES"
           " ('r1', 'A', 'p-principalA', 'principal', 1), ('r2', 'A', 'p-teacherA', 'teacher', 1),"
           " ('r3', 'B', 'p-teacherB', 'teacher', 1), ('r4', 'A', 'p-parentA', 'parent', 1),"
           " ('r5', 'A', 'p-other', 'teacher', 1);"
           "INSERT INTO level (id, school_id, name) VALUES ('la', 'A', 'Form 1'), ('lb', 'B', 'Form 5');"
           "INSERT INTO sub_class (id, school_id, level_id, name) VALUES ('ca1', 'A', 'la', 'F1 A'),"
           " ('ca2', 'A', 'la', 'F1 B'), ('cb1', 'B', 'lb', 'F5');"
           "INSERT INTO student (id, school_id, first_name, last_name, current_sub_class_id, auth_user_id) VALUES"
           " ('sa1', 'A', 'Ada', 'Ngo', 'ca1', '"
        + m_uids["pupilA"] + "'), ('sa2', 'A', 'Ben', 'Abu', 'ca2', NULL), ('sb1', 'B', 'Cy', 'Cole', 'cb1', '"
        + m_uids["pupilB"]
        + "');"
          "INSERT INTO guardian_link (id, school_id, guardian_person_id, student_id) VALUES"
          " ('g1', 'A', 'p-parentA', 'sa1');"
          "INSERT INTO organization (id, auth_user_id, name, type, org_code, status) VALUES"
          " ('ox', '"
        + m_uids["orgX"] + "', 'X Fund', 'ngo', 'ORG-X', 'approved'), ('oy', '" + m_uids["orgY"]
        + "', 'Y Corp', 'company', 'ORG-Y', 'approved'), ('op', '" + m_uids["orgPending"]
        + "', 'Pending', 'ngo', 'ORG-P', 'pending');"
          "INSERT INTO scholarship (id, organization_id, school_id, target_school_id, target_sub_class_id, title,"
          " basis, status) VALUES"
          " ('sx1', 'ox', NULL, NULL, NULL, 'X open', 'application', 'open'),"
          " ('sx2', 'ox', NULL, NULL, NULL, 'X closed', 'application', 'closed'),"
          " ('sxm', 'ox', NULL, NULL, NULL, 'X merit', 'merit', 'open'),"
          " ('sxb', 'ox', NULL, 'B', NULL, 'X for Beta', 'application', 'open'),"
          " ('sy1', 'oy', NULL, NULL, NULL, 'Y open', 'application', 'open'),"
          " ('sa', NULL, 'A', 'A', 'ca1', 'Alpha F1 A', 'application', 'open');"
          "INSERT INTO scholarship_application (id, scholarship_id, student_id, school_id, status) VALUES"
          " ('ap1', 'sx1', 'sa2', 'A', 'submitted'), ('ap2', 'sa', 'sa1', 'A', 'submitted'),"
          " ('apb', 'sy1', 'sb1', 'B', 'submitted');";
    m_server->sql(sql);
}

// Accepted rows stay in the database. A new row in which pupilA successfully applies to sx1 would
// make the same application in stepsNotifyWhoWaits fail as a duplicate.
void TestBackendScholarships::writesKeepToTheirWriters_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("status");
    const auto row = [](const char* name, const char* who, const char* table, const char* body, int status) {
        QTest::newRow(name) << QString::fromLatin1(who) << QString::fromLatin1(table) << QString::fromLatin1(body)
                            << status;
    };
    const char* const offer = "scholarship";
    const char* const apply = "scholarship_application";
    row("an organisation publishes for itself", "orgX", offer,
        R"({"organization_id":"ox","title":"T","audience":"platform","basis":"application","status":"open"})", 201);
    row("an organisation aims at a taking-part school", "orgX", offer,
        R"({"organization_id":"ox","title":"T","audience":"school","target_school_id":"A","status":"open"})", 201);
    row("not for another organisation", "orgX", offer, R"({"organization_id":"oy","title":"T","status":"open"})", 403);
    // The account and the organisation match; the pending status is what stops it.
    row("not before approval", "orgPending", offer, R"({"organization_id":"op","title":"T","status":"open"})", 403);
    row("not in a school's name", "orgX", offer, R"({"organization_id":"ox","school_id":"A","title":"T"})", 403);
    row("not at a school outside the programmes", "orgX", offer,
        R"({"organization_id":"ox","title":"T","audience":"school","target_school_id":"C"})", 403);
    // 400 and not 403: orgX may publish, but the value is outside the accepted set.
    row("not an unknown basis", "orgX", offer, R"({"organization_id":"ox","title":"T","basis":"lottery"})", 400);
    row("a principal publishes for a class", "principalA", offer,
        R"({"school_id":"A","title":"T","audience":"class","target_school_id":"A","target_sub_class_id":"ca1"})", 201);
    // Target school A is right, but class cb1 belongs to B, so school and class have to be checked
    // together.
    row("not for another school's class", "principalA", offer,
        R"({"school_id":"A","title":"T","audience":"class","target_school_id":"A","target_sub_class_id":"cb1"})", 403);
    row("not aimed at another school", "principalA", offer,
        R"({"school_id":"A","title":"T","audience":"school","target_school_id":"B"})", 403);
    row("not in another school's name", "principalA", offer, R"({"school_id":"B","title":"T"})", 403);
    row("not by a teacher", "teacherA", offer, R"({"school_id":"A","title":"T"})", 403);
    // Neither organization_id nor school_id is set, so there is no owner to check the caller
    // against.
    row("nobody's offer", "principalA", offer, R"({"title":"T"})", 403);
    row("a pupil applies for themselves", "pupilA", apply, R"({"scholarship_id":"sy1","student_id":"sa1"})", 201);
    row("not for a classmate", "pupilA", apply, R"({"scholarship_id":"sy1","student_id":"sa2"})", 403);
    // parentA is linked to sa1 by g1, and even so may not apply for the child.
    row("not a parent for a child", "parentA", apply, R"({"scholarship_id":"sx1","student_id":"sa1"})", 403);
    // A closed offer gives 400, while a merit offer and one aimed at school B give 403 below.
    row("not to a closed offer", "pupilA", apply, R"({"scholarship_id":"sx2","student_id":"sa1"})", 400);
    row("not to a merit offer", "pupilA", apply, R"({"scholarship_id":"sxm","student_id":"sa1"})", 403);
    row("not to an offer aimed elsewhere", "pupilA", apply, R"({"scholarship_id":"sxb","student_id":"sa1"})", 403);
    // ap2 already joins sa1 to this offer.
    row("not twice", "pupilA", apply, R"({"scholarship_id":"sa","student_id":"sa1"})", 409);
    // sx1 is open and sa1 has not applied to it, so the status in the body is what is refused.
    row("not already decided", "pupilA", apply, R"({"scholarship_id":"sx1","student_id":"sa1","status":"awarded"})",
        403);
    // A recommendation names the teacher's own person in applied_by and recommended_by, and the
    // school that teacher and pupil share. The next three rows break that: a pupil of B, a teacher
    // of B with a pupil of A, and a colleague's person.
    row("a teacher recommends a pupil of the school", "teacherA", apply,
        R"({"scholarship_id":"sy1","student_id":"sa2","school_id":"A","applied_by":"p-teacherA",)"
        R"("recommended_by":"p-teacherA","note":"Top of the class"})",
        201);
    row("not another school's pupil", "teacherA", apply,
        R"({"scholarship_id":"sx1","student_id":"sb1","school_id":"A","applied_by":"p-teacherA",)"
        R"("recommended_by":"p-teacherA"})",
        403);
    row("not in another school's name", "teacherB", apply,
        R"({"scholarship_id":"sxm","student_id":"sa2","school_id":"B","applied_by":"p-teacherB",)"
        R"("recommended_by":"p-teacherB"})",
        403);
    row("not in a colleague's name", "teacherA", apply,
        R"({"scholarship_id":"sxm","student_id":"sa2","school_id":"A","applied_by":"p-other",)"
        R"("recommended_by":"p-other"})",
        403);
    row("an organisation offers a donation", "orgX", "org_offer",
        R"({"organization_id":"ox","kind":"donation","reward_type":"books","title":"Books"})", 201);
    row("not another organisation's offer", "orgX", "org_offer",
        R"({"organization_id":"oy","kind":"donation","reward_type":"books","title":"Books"})", 403);
    row("not an offer before approval", "orgPending", "org_offer",
        R"({"organization_id":"op","kind":"donation","title":"Books"})", 403);
}

void TestBackendScholarships::writesKeepToTheirWriters()
{
    QFETCH(QString, who);
    QFETCH(QString, table);
    QFETCH(QString, body);
    QFETCH(int, status);
    const Reply reply = as(who.toStdString(), "POST", table.toStdString(), body.toStdString());
    // Prints the reply body on failure, which shows the error behind an unexpected status.
    QVERIFY2(reply.status == status, reply.body.c_str());
}

void TestBackendScholarships::decisionsMoveAlongTheirPaths_data()
{
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("application");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("stored");
    const auto row = [](const char* name, const char* who, const char* application, const char* body, int status,
                         const char* stored) {
        QTest::newRow(name) << QString::fromLatin1(who) << QString::fromLatin1(application) << QString::fromLatin1(body)
                            << status << QString::fromLatin1(stored);
    };
    // In order: each row starts where the one before left the application.
    row("the school shortlists", "teacherA", "ap1", R"({"status":"shortlisted"})", 200, "shortlisted");
    row("the school does not award", "teacherA", "ap1", R"({"status":"awarded"})", 403, "shortlisted");
    // 200 with nothing changed: the application is outside orgY's reach, so the PATCH matches no
    // row, which is no error. The stored value is the real check here and in the next row.
    row("another organisation cannot award", "orgY", "ap1", R"({"status":"awarded"})", 200, "shortlisted");
    row("another school cannot reject", "teacherB", "ap1", R"({"status":"rejected"})", 200, "shortlisted");
    // orgX does reach the row, as its award below shows, so a step that is not its own gives 403
    // and not an empty 200.
    row("the organisation does not shortlist", "orgX", "ap1", R"({"status":"shortlisted"})", 403, "shortlisted");
    row("the organisation changes no note", "orgX", "ap1", R"({"note":"mine"})", 403, "shortlisted");
    row("the organisation awards", "orgX", "ap1", R"({"status":"awarded"})", 200, "awarded");
    row("the organisation rejects after all", "orgX", "ap1", R"({"status":"rejected"})", 200, "rejected");
    // An unknown status is a bad value, 400, in contrast to a known one that this caller may not
    // set, 403.
    row("no word outside the path", "orgX", "ap1", R"({"status":"paid"})", 400, "rejected");
    // pupilA is the applicant of ap2 and still may not decide it.
    row("a pupil decides nothing", "pupilA", "ap2", R"({"status":"awarded"})", 403, "submitted");
    // sa is the school's own offer, so principalA may award it, while teacherA was refused the
    // award on the organisation's offer sx1.
    row("the offering school's principal awards its own", "principalA", "ap2", R"({"status":"awarded"})", 200,
        "awarded");
}

void TestBackendScholarships::decisionsMoveAlongTheirPaths()
{
    QFETCH(QString, who);
    QFETCH(QString, application);
    QFETCH(QString, body);
    QFETCH(int, status);
    QFETCH(QString, stored);
    const Reply reply = as(
        who.toStdString(), "PATCH", "scholarship_application?id=eq." + application.toStdString(), body.toStdString());
    QVERIFY2(reply.status == status, reply.body.c_str());
    // Needed as well as the status, because a PATCH that matches nothing also answers 200.
    QCOMPARE(statusOf(application.toStdString()), stored);
}

void TestBackendScholarships::stepsNotifyWhoWaits()
{
    // Gives one text per notice, title and body joined by a colon, oldest first, so last() is the
    // newest.
    const auto notices = [&](const std::string& who) {
        QStringList titles;
        const Reply reply = as(who, "GET", "notification?select=title,body,link_section&order=created_at.asc");
        for (const auto& row : reply.array())
            titles << row.toObject().value(QLatin1String("title")).toString() + QLatin1String(": ")
                    + row.toObject().value(QLatin1String("body")).toString();
        return titles;
    };
    // Earlier functions may have caused notices, so the test measures the increase and not the
    // total.
    const QStringList before = notices("orgX");
    const QStringList others = notices("orgY");
    QCOMPARE(
        as("pupilA", "POST", "scholarship_application", R"({"scholarship_id":"sx1","student_id":"sa1"})").status, 201);
    const QStringList after = notices("orgX");
    QCOMPARE(after.size(), before.size() + 1);
    QCOMPARE(after.last(), QStringLiteral("New scholarship application / Nouvelle candidature à une bourse: X open"));
    QCOMPARE(notices("orgY"), others);

    // The server generated the id, so the application is found through its offer and pupil.
    const Reply own = as("orgX", "GET", "scholarship_application?select=id&scholarship_id=eq.sx1&student_id=eq.sa1");
    const std::string id = own.array().first().toObject().value(QLatin1String("id")).toString().toStdString();
    QCOMPARE(as("orgX", "PATCH", "scholarship_application?id=eq." + id, R"({"status":"awarded"})").status, 200);
    // The award came without a shortlist in between, and the pupil is told all the same.
    QCOMPARE(notices("pupilA").last(), QStringLiteral("Scholarship awarded / Bourse attribuée: X open"));
    const Reply link = as("pupilA", "GET", "notification?select=link_section");
    QCOMPARE(link.array().first().toObject().value(QLatin1String("link_section")).toString(),
        QStringLiteral("scholarships"));
    // No test here decides pupilB's application apb, so this list must be empty.
    QVERIFY(notices("pupilB").isEmpty());
}

void TestBackendScholarships::topStudentsNameNobody()
{
    // The cards differ in what should count: old is followed by a later card of the same pupil,
    // draft has the best average but is not released, and beta belongs to school B.
    std::string sql
        = "INSERT INTO report_card (id, school_id, student_id, term_id, general_average, status, created_at)"
          " VALUES ('old', 'A', 'sa2', 't1', 19.5, 'released', '2026-01-01T00:00:00Z'),"
          " ('new', 'A', 'sa2', 't2', 14, 'released', '2026-03-01T00:00:00Z'),"
          " ('draft', 'A', 'sa1', 't2', 20, 'issued', '2026-03-01T00:00:00Z'),"
          " ('beta', 'B', 'sb1', 't2', 18, 'released', '2026-03-01T00:00:00Z');";
    // Twelve more pupils of A, two of them with one average.
    for (int i = 0; i < 12; ++i) {
        // Averages run 18.5, 18.5, 16.5, 15.5 and so on down to 7.5, because i = 1 repeats the 18
        // of i = 0. With sa2 that makes thirteen pupils of A who have a released card.
        const std::string pupil = "top" + std::to_string(i);
        sql += "INSERT INTO student (id, school_id, first_name, current_sub_class_id) VALUES ('" + pupil
            + "', 'A', 'Top', 'ca1');"
              "INSERT INTO report_card (id, school_id, student_id, term_id, general_average, status, created_at) "
              "VALUES ('rc"
            + pupil + "', 'A', '" + pupil + "', 't2', " + std::to_string(i == 1 ? 18 : 18 - i) + ".5, 'released',"
            + " '2026-03-01T00:00:00Z');";
    }
    m_server->sql(sql);
    const auto top = [&](const std::string& who, const std::string& school, int limit) {
        return m_server->send("POST", "/rest/v1/rpc/org_top_students",
            R"({"p_school":")" + school + R"(","p_limit":)" + std::to_string(limit) + "}", m_tokens.at(who),
            {{"Content-Type", "application/json"}});
    };
    const Reply best = top("orgX", "A", 50);
    QCOMPARE(best.status, 200);
    const QJsonArray rows = best.array();
    // Thirteen pupils qualify and 50 were asked for, so the reply is capped at ten.
    QCOMPARE(rows.size(), 10);
    // QJsonObject returns its keys sorted, so the expected list is alphabetical. Comparing the
    // complete set makes the test fail if a name, an id or another field is added.
    QCOMPARE(rows.at(0).toObject().keys(),
        (QStringList {QStringLiteral("general_average"), QStringLiteral("level_name"), QStringLiteral("rank")}));
    // 18.5 at the top rules out both the unreleased 20 and the older 19.5.
    QCOMPARE(rows.at(0).toObject().value(QLatin1String("general_average")).toDouble(), 18.5);
    // Equal averages share rank 1, and the next pupil, with 16.5, gets rank 3 and not 2.
    QCOMPARE(rows.at(1).toObject().value(QLatin1String("rank")).toInt(), 1);
    QCOMPARE(rows.at(2).toObject().value(QLatin1String("rank")).toInt(), 3);
    QCOMPARE(rows.at(0).toObject().value(QLatin1String("level_name")).toString(), QStringLiteral("Form 1"));
    for (const auto& row : rows)
        QVERIFY(row.toObject().value(QLatin1String("general_average")).toDouble() < 19.5);
    QCOMPARE(top("orgX", "C", 10).array().size(), 0);
    QCOMPARE(top("orgX", "A", 3).array().size(), 3);
    // Refused even for the teacher's own school: being an organisation is what counts, and the
    // next check shows that it must be an approved one.
    QCOMPARE(top("teacherA", "A", 10).status, 403);
    QCOMPARE(top("orgPending", "A", 10).status, 403);
}

QTEST_MAIN(TestBackendScholarships)
#include "test_backend_scholarships.moc"
