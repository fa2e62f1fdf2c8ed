// A school's pastoral records on the server: who reports, dismisses and sanctions a disciplinary case, that a
// closed case stays as it was closed, and that wellbeing notes reach the school's guidance counsellors alone, by
// REST and by sync alike.
#include "support/backend_fixture.h"

#include <QTest>

using namespace quillora::backend;
using namespace quillora::backend::testing;
using namespace Qt::StringLiterals;

namespace {

// Turns the row POSTs below from inserts into upserts: a row whose id already exists is merged
// instead of failing as a duplicate. The repeated note upload passes because of it.
const httplib::Headers kUpsert {{"Prefer", "resolution=merge-duplicates"}};

// Joins the JSON as text, so the arguments must hold nothing that needs escaping. An empty
// reporter becomes an unquoted null: caseRow("anon", "severe", "") yields "reported_by":null,
// while "p-dm" is put in quotes.
std::string caseRow(
    const std::string& id, const std::string& severity, const std::string& reporter, const std::string& extra = {})
{
    return R"({"id":")" + id + R"(","school_id":"S","student_id":"pupil","sub_class_id":"c-s","category":"Lateness",)"
        + R"("description":"Late again","severity":")" + severity + R"(","status":"reported","reported_by":)"
        + (reporter.empty() ? std::string("null") : "\"" + reporter + "\"") + R"(,"occurred_on":"2025-03-04",)"
        + R"("version":0)" + extra + "}";
}

// The student is the same pupil of school S whatever school is passed, so noteRow("n-across", "T",
// "p-rival") makes a row whose school and student disagree.
std::string noteRow(const std::string& id, const std::string& school, const std::string& writer)
{
    return R"({"id":")" + id + R"(","school_id":")" + school + R"(","student_id":"pupil",)"
        + R"("counselor_person_id":")" + writer + R"(","category":"family","note":"Parents separating","version":0})";
}

const std::string kSanction
    = R"({"status":"sanctioned","sanction":"Detention","sanctioned_at":"2025-03-05T10:00:00.000"})";

} // namespace

// One server, started in initTestCase, serves all the tests, and Qt Test runs the slots in the
// order they are declared. Rows written by one test are still there for the next: ids must not
// collide, and the test that counts notes has to run before the one that adds a note. Requests go
// through rest under an actor's token; what they left behind is then read back, for cases by
// statusOf and for notes by a query or a pull.
class TestBackendPastoral : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void caseStepsFollowTheRoles_data();
    void caseStepsFollowTheRoles();
    void aClosedCaseStaysClosed_data();
    void aClosedCaseStaysClosed();
    void aCaseNamesItsReporterAndSanctionerAsTheCaller();
    void notesReachTheSchoolsCounsellorsAlone();
    void notesAreWrittenOnceByACounsellor();

private:
    Reply rest(const std::string& method, const std::string& path, const std::string& body, const std::string& actor,
        const httplib::Headers& headers = {})
    {
        return m_server->send(method, "/rest/v1/" + path, body, m_tokens.at(actor), headers);
    }
    // Reads as the principal whoever made the change, so the answer does not depend on the rights
    // of the actor under test. No visible row gives an empty string, which is how a refused report
    // is recognised.
    std::string statusOf(const std::string& id)
    {
        const QJsonArray rows = rest("GET", "disciplinary_action?select=status&id=eq." + id, {}, "principal").array();
        return rows.isEmpty() ? std::string() : rows.first().toObject().value(u"status"_s).toString().toStdString();
    }
    // Returns the raw body, which callers search for a note's text or id. A failed pull comes back
    // as, say, "status 403", so it cannot be mistaken for a successful one that lacks the note.
    std::string pull(const std::string& actor)
    {
        const Reply reply
            = m_server->send("POST", "/sync/v1/pull", R"({"buckets":{},"limit":10000})", m_tokens.at(actor));
        return reply.status == 200 ? reply.body : "status " + std::to_string(reply.status);
    }

    std::unique_ptr<BackendFixture> m_server;
    std::map<std::string, std::string> m_tokens; // actor → token
};

// Each account is signed up before its person row is written, because that row stores the uid
// which ties the token to the person. The SQL is gathered in one string, with schools and persons
// ahead of the roles that refer to them.
void TestBackendPastoral::initTestCase()
{
    m_server = std::make_unique<BackendFixture>();
    std::string sql = "INSERT INTO school (id, name, verification_status) VALUES ('S', 'Hill', 'verified'), "
                      "('T', 'Other', 'verified');";
    for (const char* actor :
        {"dm", "principal", "teacher", "counsellor", "itcounsellor", "parent", "rival", "secretary"}) {
        const QJsonObject session = m_server->signUp(std::string(actor) + "@pastoral.test");
        m_tokens[actor] = BackendFixture::token(session);
        sql += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-" + std::string(actor) + "', '"
            + BackendFixture::uid(session) + "', '" + actor + "');";
    }
    // The rival is both counsellor and principal, but of T, so its refusals come from the school
    // and not from a missing role. itcounsellor holds a second role in S and must still see notes.
    // The cases done-s and done-d are inserted already closed, without passing through the REST
    // steps.
    m_server->sql(sql
        + "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES"
          " ('r1', 'S', 'p-dm', 'discipline_master', 1), ('r2', 'S', 'p-principal', 'principal', 1),"
          " ('r3', 'S', 'p-teacher', 'teacher', 1), ('r4', 'S', 'p-parent', 'parent', 1),"
          " ('r5', 'T', 'p-rival', 'guidance_counselor', 1), ('r6', 'S', 'p-counsellor', 'guidance_counselor', 1),"
          " ('r7', 'S', 'p-itcounsellor', 'guidance_counselor', 1), ('r8', 'S', 'p-itcounsellor', 'school_it', 1),"
          " ('r9', 'S', 'p-secretary', 'secretary', 1), ('r10', 'T', 'p-rival', 'principal', 1);"
          "INSERT INTO sub_class (id, school_id, name) VALUES ('c-s', 'S', 'Form 2B'), ('c-t', 'T', 'T1');"
          "INSERT INTO student (id, school_id, first_name, last_name, current_sub_class_id) VALUES"
          " ('pupil', 'S', 'Ada', 'Obi', 'c-s'), ('t-pupil', 'T', 'Cy', 'Ndi', 'c-t');"
          "INSERT INTO guardian_link (id, school_id, guardian_person_id, student_id) VALUES"
          " ('g1', 'S', 'p-parent', 'pupil');"
          "INSERT INTO disciplinary_action (id, school_id, student_id, category, description, severity, status) VALUES"
          " ('done-s', 'S', 'pupil', 'Fighting', 'Fought', 'major', 'sanctioned'),"
          " ('done-d', 'S', 'pupil', 'Fighting', 'Fought', 'major', 'dismissed');"
          "INSERT INTO wellbeing_note (id, school_id, student_id, counselor_person_id, category, note) VALUES"
          " ('n-old', 'S', 'pupil', 'p-counsellor', 'academic', 'Struggles with maths');");
}

void TestBackendPastoral::caseStepsFollowTheRoles_data()
{
    QTest::addColumn<QString>("actor");
    QTest::addColumn<QString>("step"); // report, dismiss, sanction (of an open major case), sanctionMinor
    QTest::addColumn<bool>("allowed");
    const QList<std::tuple<const char*, const char*, bool>> table {{"dm", "report", true}, {"teacher", "report", true},
        {"principal", "report", false}, {"secretary", "report", false}, {"parent", "report", false},
        {"rival", "report", false}, {"dm", "dismiss", true}, {"teacher", "dismiss", true},
        {"principal", "dismiss", true}, {"secretary", "dismiss", false}, {"rival", "dismiss", false},
        {"principal", "sanction", true}, {"teacher", "sanction", false}, {"dm", "sanction", false},
        {"rival", "sanction", false}, {"principal", "sanctionMinor", false}};
    for (const auto& [actor, step, allowed] : table)
        QTest::addRow("%s %s", actor, step) << QString::fromLatin1(actor) << QString::fromLatin1(step) << allowed;
}

void TestBackendPastoral::caseStepsFollowTheRoles()
{
    QFETCH(QString, actor);
    QFETCH(QString, step);
    QFETCH(bool, allowed);
    const std::string who = actor.toStdString();
    // One id per table row, such as case-dm-dismiss, because the cases of earlier rows remain on
    // the shared server.
    const std::string id = "case-" + who + "-" + step.toStdString();
    if (step == u"report"_s) {
        // The caller reports under their own person id, so a refusal tests their role and school,
        // not a reporter mismatch.
        const Reply reply = rest("POST", "disciplinary_action", caseRow(id, "major", "p-" + who), who, kUpsert);
        QVERIFY2(allowed ? reply.status == 201 : reply.status >= 400, reply.body.c_str());
        QCOMPARE(statusOf(id), allowed ? std::string("reported") : std::string());
        return;
    }
    const std::string severity = step == u"sanctionMinor"_s ? "minor" : "major";
    // The discipline master opens the case whoever acts next, so the step under test starts from a
    // reported case even when the actor could not report one.
    QCOMPARE(rest("POST", "disciplinary_action", caseRow(id, severity, "p-dm"), "dm", kUpsert).status, 201);
    const std::string body = step == u"dismiss"_s ? std::string(R"({"status":"dismissed"})") : kSanction;
    const Reply reply = rest("PATCH", "disciplinary_action?id=eq." + id, body, who);
    // A refused PATCH may fail or answer 204 without having changed a row, so the reply cannot
    // settle a refusal. The status read back below does.
    QVERIFY2(allowed ? reply.status == 204 : reply.status >= 400 || reply.status == 204, reply.body.c_str());
    const std::string expected = step == u"dismiss"_s ? "dismissed" : "sanctioned";
    QCOMPARE(statusOf(id), allowed ? expected : std::string("reported"));
}

void TestBackendPastoral::aClosedCaseStaysClosed_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("kept");
    QTest::newRow("sanctioned, dismissed later") << u"done-s"_s << uR"({"status":"dismissed"})"_s << u"sanctioned"_s;
    // The status would stay the same, yet the write is refused: it brings a sanction and a date
    // that the seeded case was not given.
    QTest::newRow("sanctioned, sanctioned again")
        << u"done-s"_s << QString::fromStdString(kSanction) << u"sanctioned"_s;
    QTest::newRow("dismissed, sanctioned later") << u"done-d"_s << QString::fromStdString(kSanction) << u"dismissed"_s;
    QTest::newRow("dismissed, reopened") << u"done-d"_s << uR"({"status":"reported"})"_s << u"dismissed"_s;
}

void TestBackendPastoral::aClosedCaseStaysClosed()
{
    QFETCH(QString, id);
    QFETCH(QString, body);
    QFETCH(QString, kept);
    const Reply reply = rest("PATCH", "disciplinary_action?id=eq." + id.toStdString(), body.toStdString(), "principal");
    QCOMPARE(reply.status, 400);
    QVERIFY2(reply.body.find("disciplinary_status:" + kept.toStdString()) != std::string::npos, reply.body.c_str());
    QCOMPARE(statusOf(id.toStdString()), kept.toStdString());
    // The same write sent again by the device that made it changes nothing and passes.
    const std::string same = R"({"status":")" + kept.toStdString() + R"("})";
    // The body holds the stored status and nothing else, unlike the repeated sanction, whose extra
    // fields get the 400 above.
    QCOMPARE(rest("PATCH", "disciplinary_action?id=eq." + id.toStdString(), same, "principal").status, 204);
}

void TestBackendPastoral::aCaseNamesItsReporterAndSanctionerAsTheCaller()
{
    // The discipline master may report, as the next line shows, so what is refused is the
    // teacher's name as reporter. A null reporter is accepted.
    QVERIFY(rest("POST", "disciplinary_action", caseRow("framed", "major", "p-teacher"), "dm", kUpsert).status >= 400);
    QCOMPARE(rest("POST", "disciplinary_action", caseRow("anon", "severe", ""), "dm", kUpsert).status, 201);
    // Three refusals follow on the same open case: another person as sanctioner, a sanction of two
    // spaces, and a changed description. The case must stay reported through them for the valid
    // sanction at the end to mean anything.
    const std::string byOther = R"({"status":"sanctioned","sanction":"Detention","sanctioned_by":"p-dm"})";
    QVERIFY(rest("PATCH", "disciplinary_action?id=eq.anon", byOther, "principal").status >= 400);
    QVERIFY(rest("PATCH", "disciplinary_action?id=eq.anon", R"({"status":"sanctioned","sanction":"  "})", "principal")
                .status
        >= 400);
    QCOMPARE(statusOf("anon"), std::string("reported"));
    // A sanction that also rewrites what happened is not a sanction.
    QVERIFY(rest("PATCH", "disciplinary_action?id=eq.anon",
                R"({"status":"sanctioned","sanction":"Detention","description":"Nothing"})", "principal")
                .status
        >= 400);
    const std::string mine = R"({"status":"sanctioned","sanction":"Detention","sanctioned_by":"p-principal"})";
    QCOMPARE(rest("PATCH", "disciplinary_action?id=eq.anon", mine, "principal").status, 204);
    QCOMPARE(statusOf("anon"), std::string("sanctioned"));
    // Nobody deletes a case.
    rest("DELETE", "disciplinary_action?id=eq.anon", {}, "principal");
    // The reply to the DELETE is not looked at, since a refusal and a delete that matches no row
    // serve equally well. What counts is that the row is still there.
    QCOMPARE(statusOf("anon"), std::string("sanctioned"));
}

void TestBackendPastoral::notesReachTheSchoolsCounsellorsAlone()
{
    const auto notesSeenBy = [this](const std::string& actor) {
        return rest("GET", "wellbeing_note?select=id&student_id=eq.pupil", {}, actor).array().size();
    };
    // One note of this pupil, n-old, exists at this point. The next test adds n-new, so running
    // that one first would make this count 2.
    QCOMPARE(notesSeenBy("counsellor"), 1);
    QCOMPARE(notesSeenBy("itcounsellor"), 1);
    for (const char* actor : {"principal", "dm", "teacher", "parent", "rival"})
        QVERIFY2(notesSeenBy(actor) == 0, actor);
    QVERIFY(pull("counsellor").find("Struggles with maths") != std::string::npos);
    for (const char* actor : {"principal", "dm", "parent", "rival"}) {
        const std::string body = pull(actor);
        // rfind with position 0 tests how the body starts. Without this check a failed pull, which
        // contains no note either, would pass.
        QVERIFY2(body.rfind("status ", 0) != 0, body.c_str());
        QVERIFY2(body.find("Struggles with maths") == std::string::npos, actor);
        QVERIFY2(body.find("n-old") == std::string::npos, actor);
    }
}

void TestBackendPastoral::notesAreWrittenOnceByACounsellor()
{
    QCOMPARE(rest("POST", "wellbeing_note", noteRow("n-new", "S", "p-counsellor"), "counsellor", kUpsert).status, 201);
    // The same upload sent again passes and changes nothing.
    const Reply again = rest("POST", "wellbeing_note", noteRow("n-new", "S", "p-counsellor"), "counsellor", kUpsert);
    QVERIFY2(again.status == 200 || again.status == 201, again.body.c_str());
    // Each refusal has its own ground: a principal without the counsellor role, a counsellor
    // signing as another counsellor of S, a counsellor of T writing into S, and the same one
    // writing into T about a pupil of S.
    QVERIFY(rest("POST", "wellbeing_note", noteRow("n-p", "S", "p-principal"), "principal", kUpsert).status >= 400);
    QVERIFY(rest("POST", "wellbeing_note", noteRow("n-framed", "S", "p-itcounsellor"), "counsellor", kUpsert).status
        >= 400);
    QVERIFY(rest("POST", "wellbeing_note", noteRow("n-rival", "S", "p-rival"), "rival", kUpsert).status >= 400);
    QVERIFY(rest("POST", "wellbeing_note", noteRow("n-across", "T", "p-rival"), "rival", kUpsert).status >= 400);
    // The edit comes from another counsellor of S and the delete from the writer, both of whom may
    // read the note. Their replies are ignored; the query that follows decides.
    rest("PATCH", "wellbeing_note?id=eq.n-new", R"({"note":"Changed"})", "itcounsellor");
    rest("DELETE", "wellbeing_note?id=eq.n-new", {}, "counsellor");
    const QJsonArray rows = rest("GET", "wellbeing_note?select=note&id=eq.n-new", {}, "counsellor").array();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().toObject().value(u"note"_s).toString(), u"Parents separating"_s);
    // Both counsellors look, because each sees the notes of their own school: n-across, had it
    // been stored, would belong to T and be hidden from the counsellor of S.
    for (const char* id : {"n-p", "n-framed", "n-rival", "n-across"})
        QVERIFY2(rest("GET", "wellbeing_note?select=id&id=eq." + std::string(id), {}, "counsellor").array().isEmpty()
                && rest("GET", "wellbeing_note?select=id&id=eq." + std::string(id), {}, "rival").array().isEmpty(),
            id);
}

QTEST_GUILESS_MAIN(TestBackendPastoral)
#include "test_backend_pastoral.moc"
