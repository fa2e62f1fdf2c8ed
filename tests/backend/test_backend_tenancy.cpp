// One school attacking another. The demonstration school holds a principal, a teacher, a parent and a pupil with
// marks, an enrolment and a report card; the attacker is a school made the way anybody makes one, by signing up
// and completing the registration. Every attack is refused, and afterwards nothing of the demonstration school
// is readable by the attacker through REST, the sync download or storage.
#include "support/backend_fixture.h"

#include "crypto/encoding.h"
#include "crypto/jwt.h"
#include "crypto/totp.h"
#include "settings.h"

#include <QScopeGuard>
#include <QSet>
#include <QTest>

using namespace quillora::backend;
using namespace quillora::backend::testing;

namespace {

// The SQL and JSON texts below spell this id out again, and the checks search answers for it, so a
// new value has to be put in all of those places.
constexpr const char* demoSchool = "school-demo";
constexpr const char* attackerEmail = "eve@evil.test";

// A permission refusal is status 403 together with code 42501. A request turned away for another
// reason, such as a missing reference with 409 or a failed check with 400, does not count, so a
// case cannot pass by failing for the wrong cause.
bool refused(const Reply& reply)
{
    return reply.status == 403 && reply.object().value(QLatin1String("code")).toString() == u"42501";
}

// The routes under /auth put their reason in "error", where REST answers use "code". An answer
// without the member yields an empty string, which equals none of the expected words.
QString errorOf(const Reply& reply)
{
    return reply.object().value(QLatin1String("error")).toString();
}

} // namespace

// One server and one set of rows are built in initTestCase() and shared to the end, and Qt Test
// runs the functions in the order declared here. Some leave lasting changes behind:
// endedSessionsStopTheirTokens() gives the teacher a new password and token, and the tests of
// marks, templates, timetables and cards add rows to the demonstration school. A test that is
// moved or added has to allow for what the ones before it left.
class TestBackendTenancy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void ownSchoolWritesWork();
    void linksToAnotherSchoolAreRefused_data();
    void linksToAnotherSchoolAreRefused();
    void aReferenceToNothingIsAForeignKeyViolation();
    void linksWrittenBeforeGiveNothing();
    void resetCodesStayWithTheirSchool();
    void signInCodesAreTheServers();
    void filtersSeeOnlyReadableRows();
    void hostileFiltersLeaveTheServerStanding_data();
    void hostileFiltersLeaveTheServerStanding();
    void storageFoldersNameTheirOwner_data();
    void storageFoldersNameTheirOwner();
    void endedSessionsStopTheirTokens();
    void secondFactorGuardsEveryRoute();
    void avatarsAreReadBySchoolmatesOnly();
    void teachersGetNoResetCodes();
    void marksFollowTeachingAndEntryWindows();
    void reportTemplatesAreTheLeadershipsToWrite();
    void timetablesAreTheManagersToWrite();
    void reportCardsMoveForwardByTheirSigners();

private:
    // Without a token the call goes out as the self-registered school's principal, not
    // anonymously. Requests meant to carry no token therefore use m_server->send() directly.
    Reply rest(const std::string& method, const std::string& path, const std::string& body = {},
        const std::string& token = {}, const httplib::Headers& headers = {})
    {
        return m_server->send(method, "/rest/v1/" + path, body, token.empty() ? m_attacker : token, headers);
    }
    // Lets fixed texts name ids that exist only once the school has registered: {A} becomes its
    // school id and {P} its principal's person id.
    std::string withIds(std::string text) const;
    // Everything the attacker reads by REST, the sync download and storage; none of it names the demonstration
    // school's rows.
    void requireNothingOfTheDemoSchool();

    std::unique_ptr<BackendFixture> m_server;
    std::string m_attacker; // the self-registered school's principal
    std::string m_attackerSchool;
    std::string m_attackerPerson;
    // The teacher's entry is replaced when the password is reset, so a test has to read the map
    // when it runs and not keep a token from before.
    std::map<std::string, std::string> m_demo; // principal, teacher, parent → token
    // Kept out of m_demo because this account has a platform role and no role in the demonstration
    // school.
    std::string m_operator;
};

std::string TestBackendTenancy::withIds(std::string text) const
{
    for (const auto& [placeholder, value] :
        {std::pair<std::string, std::string> {"{A}", m_attackerSchool}, {"{P}", m_attackerPerson}}) {
        // Each round searches from the start again and ends when no placeholder is left, so a
        // value must not contain its own placeholder. With the school id x1, {"school_id":"{A}"}
        // becomes {"school_id":"x1"}.
        for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder))
            text.replace(at, placeholder.size(), value);
    }
    return text;
}

// The two schools come about differently. The demonstration school is written straight into the
// database with fixed ids, which later requests and searches rely on. The other one signs up and
// registers over HTTP, so its rights are those the server itself gives and its ids have to be read
// from the answers.
void TestBackendTenancy::initTestCase()
{
    m_server = std::make_unique<BackendFixture>([](Settings& settings) {
        settings.openRatePerAddress = 1000;
        settings.openRatePerIdentifier = 100;
        // A used refresh token coming back is a copy at once, not a retry within the reuse interval.
        settings.refreshTokenReuseInterval = 0;
    });
    std::string sql = "INSERT INTO school (id, name, school_code, verification_status) VALUES ('school-demo', "
                      "'Demo', 'DEMOQZ', 'verified');";
    for (const char* actor : {"principal", "teacher", "parent", "operator"}) {
        // The conditional below picks the string that is assigned to, and m_demo[actor] is
        // evaluated only when chosen, so the operator leaves no empty entry in the map.
        const QJsonObject session = m_server->signUp(std::string(actor) + "@demo.test");
        (std::string(actor) == "operator" ? m_operator : m_demo[actor]) = BackendFixture::token(session);
        // The person id is p-d plus the role, as in p-dteacher. The four share one phone number,
        // whose prefix filtersSeeOnlyReadableRows() tries out.
        sql += "INSERT INTO person (id, auth_user_id, full_name, phone) VALUES ('p-d" + std::string(actor) + "', '"
            + BackendFixture::uid(session) + "', '" + actor + "', '+237 699 00 01 11');";
    }
    // The short ids matter later: d1 is the pupil, md1 the mark, ed1 the enrolment, gd1 the
    // guardian link and td1 the template, and the check after each test searches for them.
    m_server->sql(sql
        + "INSERT INTO platform_user (person_id, role) VALUES ('p-doperator', 'super_admin');"
          "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES"
          " ('rd1', 'school-demo', 'p-dprincipal', 'principal', 1), ('rd2', 'school-demo', 'p-dteacher', 'teacher', 1),"
          " ('rd3', 'school-demo', 'p-dparent', 'parent', 1);"
          "INSERT INTO staff_employment (id, school_id, person_id, staff_code) VALUES"
          " ('sd1', 'school-demo', 'p-dprincipal', 'DEMOQZ-STF-001'), ('sd2', 'school-demo', 'p-dteacher', "
          "'DEMOQZ-STF-002');"
          "INSERT INTO sub_class (id, school_id, name) VALUES ('dc1', 'school-demo', 'Form 1 A');"
          "INSERT INTO student (id, school_id, first_name, last_name, student_code) VALUES"
          " ('d1', 'school-demo', 'Ada', 'Demo', 'DEMOQZ-STU-0001');"
          "INSERT INTO guardian_link (id, school_id, guardian_person_id, student_id) VALUES"
          " ('gd1', 'school-demo', 'p-dparent', 'd1');"
          "INSERT INTO enrolment (id, school_id, student_id, sub_class_id) VALUES ('ed1', 'school-demo', 'd1', 'dc1');"
          "INSERT INTO mark (id, school_id, student_id, score) VALUES ('md1', 'school-demo', 'd1', 15);"
          "INSERT INTO report_card_template (id, school_id, name, body) VALUES ('td1', 'school-demo', 'Demo card', "
          "'{}');");
    // The file has to be stored before the first check runs, because each check tries to read it
    // as the other school and compares the bytes.
    QCOMPARE(m_server
                 ->send("POST", "/storage/v1/object/report-cards/school-demo/d1/card.pdf", "%PDF-1.4",
                     m_demo.at("principal"), {{"Content-Type", "application/pdf"}})
                 .status,
        200);

    // The attacker: a school anybody can make.
    const QJsonObject signUp = m_server->signUp(attackerEmail, "secret-pass",
        {{QLatin1String("account_kind"), QLatin1String("school")},
            {QLatin1String("school_name"), QLatin1String("Evil Academy")},
            {QLatin1String("full_name"), QLatin1String("Eve")}});
    // From here on rest() without a token speaks for this school, so the token must be set before
    // the first such call.
    m_attacker = BackendFixture::token(signUp);
    // The answer carries the school's id, which fills {A} from now on. An empty id is stopped
    // here, since withIds() would otherwise quietly build requests that name no school.
    const Reply registration = m_server->send("POST", "/registration/complete", {}, m_attacker);
    QCOMPARE(registration.status, 200);
    m_attackerSchool = registration.object().value(QLatin1String("school_id")).toString().toStdString();
    QVERIFY(!m_attackerSchool.empty());
    // The school can read a single person at this point, its principal, so the first row is the
    // right one. Once p-afresh is added below, the first row could be either.
    m_attackerPerson
        = rest("GET", "person?select=id").array().at(0).toObject().value(QLatin1String("id")).toString().toStdString();
    QVERIFY(!m_attackerPerson.empty());
    // Rows of its own that the attacks start from.
    QCOMPARE(rest("POST", "student", withIds(R"({"id":"a1","school_id":"{A}","first_name":"Ada","last_name":"Evil"})"))
                 .status,
        201);
    // The person is written without a school and belongs to one only through the employment that
    // follows, so the two requests keep this order. Later PATCH cases try to move se-a and the
    // link ga1 elsewhere.
    QCOMPARE(rest("POST", "person", R"({"id":"p-afresh","full_name":"New Teacher"})").status, 201);
    QCOMPARE(
        rest("POST", "staff_employment", withIds(R"({"id":"se-a","school_id":"{A}","person_id":"p-afresh"})")).status,
        201);
    QCOMPARE(rest("POST", "guardian_link",
                 withIds(R"({"id":"ga1","school_id":"{A}","guardian_person_id":"{P}","student_id":"a1"})"))
                 .status,
        201);
}

// Qt Test calls this after each test function and each data row, also after one that failed, so a
// leak is reported beside the case that caused it.
void TestBackendTenancy::cleanup()
{
    requireNothingOfTheDemoSchool();
}

// A failed check returns from this helper alone, but Qt Test still records it against the current
// case. The last reads use the parent's and the teacher's tokens, so both must still work whenever
// a test finishes.
void TestBackendTenancy::requireNothingOfTheDemoSchool()
{
    // The quotes are part of the search text, so "d1" matches a whole JSON string and not the end
    // of "td1" or "rcd1", or a stretch of a generated id.
    const std::vector<std::string> marks
        = {"\"school-demo\"", "\"d1\"", "\"md1\"", "\"ed1\"", "\"gd1\"", "\"p-dparent\"", "\"p-dteacher\""};
    const auto clean = [&](const std::string& body) {
        for (const auto& mark : marks) {
            if (body.find(mark) != std::string::npos)
                return false;
        }
        return true;
    };
    for (const char* table :
        {"student", "mark", "enrolment", "guardian_link", "staff_employment", "role_assignment", "person", "sub_class",
            "school", "report_card_template", "report_card_template_version", "report_card_template_assignment"}) {
        const Reply reply = rest("GET", std::string(table) + "?select=*");
        // Status 200 is required besides a body without the ids: an error answer would hold none
        // of them either and look like success.
        QCOMPARE(reply.status, 200);
        QVERIFY2(clean(reply.body) && reply.body.find("\"td1\"") == std::string::npos,
            (std::string(table) + ": " + reply.body).c_str());
    }
    // A high limit is asked for so that rows at the end of the download are not left out of the
    // search.
    const Reply pull = m_server->send("POST", "/sync/v1/pull", R"({"buckets":{},"limit":10000})", m_attacker);
    QCOMPARE(pull.status, 200);
    QVERIFY2(clean(pull.body), pull.body.c_str());
    // What is tested is that the file's bytes do not come back; the form of the refusal is left
    // open.
    QVERIFY(m_server->send("GET", "/storage/v1/object/report-cards/school-demo/d1/card.pdf", {}, m_attacker).body
        != "%PDF-1.4");
    // The demonstration school itself still has everything.
    QCOMPARE(rest("GET", "mark?select=score&id=eq.md1", {}, m_demo.at("parent"))
                 .array()
                 .at(0)
                 .toObject()
                 .value(QLatin1String("score"))
                 .toDouble(),
        15.0);
    QCOMPARE(rest("GET", "student?select=last_name&id=eq.d1", {}, m_demo.at("teacher")).body,
        std::string(R"([{"last_name":"Demo"}])"));
}

// The counterpart of the refusals: a server that refused everything would pass those, so ordinary
// writes inside one school must succeed here.
void TestBackendTenancy::ownSchoolWritesWork()
{
    // The attacker's own rows went in in initTestCase; new staff and pupils got codes from the server.
    const QJsonArray staff = rest("GET", "staff_employment?select=staff_code&id=eq.se-a").array();
    // The inserts in initTestCase() sent no code, so one with -STF- or -STU- in it can only have
    // been filled in by the server.
    QVERIFY(staff.at(0).toObject().value(QLatin1String("staff_code")).toString().contains(QLatin1String("-STF-")));
    const QJsonArray pupils = rest("GET", "student?select=student_code&id=eq.a1").array();
    QVERIFY(pupils.at(0).toObject().value(QLatin1String("student_code")).toString().contains(QLatin1String("-STU-")));
    QCOMPARE(rest("POST", "enrolment", withIds(R"({"school_id":"{A}","student_id":"a1"})")).status, 201);
    // Subject, offering and assessment each name the row before, so they are written in this
    // order.
    QCOMPARE(rest("POST", "subject", withIds(R"({"id":"as-a","school_id":"{A}","name":"Maths"})")).status, 201);
    QCOMPARE(rest("POST", "subject_offering", withIds(R"({"id":"ao-a","school_id":"{A}","subject_id":"as-a"})")).status,
        201);
    QCOMPARE(
        rest("POST", "assessment", withIds(R"({"school_id":"{A}","subject_offering_id":"ao-a","kind":"test"})")).status,
        201);
    // ga1 may be edited in a column that names no other row; the cases below change what it links
    // to and are refused.
    QCOMPARE(rest("PATCH", "guardian_link?id=eq.ga1", R"({"relationship":"mother"})").status, 204);
}

void TestBackendTenancy::linksToAnotherSchoolAreRefused_data()
{
    // Rows that name {A} keep the writer inside its own school and make one reference, or the
    // code, the foreign part. The refusal then has to come from checking what the row points at
    // and not just its school_id.
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("body");
    const auto row = [](const char* name, const char* method, const char* path, const char* body) {
        QTest::newRow(name) << QString::fromLatin1(method) << QString::fromLatin1(path) << QString::fromLatin1(body);
    };
    // clang-format off
    row("employment naming their parent", "POST", "staff_employment", R"({"school_id":"{A}","person_id":"p-dparent"})");
    row("employment naming their teacher", "POST", "staff_employment", R"({"school_id":"{A}","person_id":"p-dteacher"})");
    row("role naming their parent", "POST", "role_assignment", R"({"school_id":"{A}","person_id":"p-dparent","role":"teacher","is_active":true})");
    // A guardian link has two ends, so it is tried with each of them foreign in turn: their parent
    // with the own pupil a1, then the own person {P} with their pupil d1.
    row("their parent as guardian of an own pupil", "POST", "guardian_link", R"({"school_id":"{A}","guardian_person_id":"p-dparent","student_id":"a1"})");
    row("guardian of their pupil", "POST", "guardian_link", R"({"school_id":"{A}","guardian_person_id":"{P}","student_id":"d1"})");
    row("enrolment of their pupil", "POST", "enrolment", R"({"school_id":"{A}","student_id":"d1"})");
    row("enrolment in their class", "POST", "enrolment", R"({"school_id":"{A}","student_id":"a1","sub_class_id":"dc1"})");
    row("mark for their pupil", "POST", "mark", R"({"school_id":"{A}","student_id":"d1","score":1})");
    row("counsellor of their class", "POST", "counselor_assignment", R"({"school_id":"{A}","person_id":"{P}","sub_class_id":"dc1"})");
    row("timetable naming their teacher", "POST", "timetable_slot", R"({"school_id":"{A}","teacher_person_id":"p-dteacher"})");
    row("timetable of their class", "POST", "timetable_slot", R"({"school_id":"{A}","sub_class_id":"dc1","day_of_week":1,"period":1})");
    // The same lesson with the row itself placed in the other school; the case before kept its own
    // school and borrowed only the class.
    row("timetable in their school", "POST", "timetable_slot", R"({"school_id":"school-demo","sub_class_id":"dc1","day_of_week":1,"period":1})");
    row("availability of their teacher", "POST", "teacher_availability", R"({"school_id":"{A}","person_id":"p-dteacher","day_of_week":2})");
    row("availability in their school", "POST", "teacher_availability", R"({"school_id":"school-demo","person_id":"{P}","day_of_week":2})");
    row("department headed by their teacher", "POST", "department", R"({"school_id":"{A}","name":"Sciences","hod_person_id":"p-dteacher"})");
    row("lesson note validated by their teacher", "POST", "lesson_note", R"({"school_id":"{A}","title":"Cells","status":"validated","validated_by":"p-dteacher"})");
    // Here the reference fits the named school, since d1 is its pupil. What is refused is writing
    // into a school where the caller has no role.
    row("a row in their school", "POST", "mark", R"({"school_id":"school-demo","student_id":"d1","score":1})");
    // This case and the two after it start from rows the caller may change and alter one column.
    // Checking the old row is therefore not enough: the new values must be checked too.
    row("own employment moved to their parent", "PATCH", "staff_employment?id=eq.se-a", R"({"person_id":"p-dparent"})");
    row("own link moved to their pupil", "PATCH", "guardian_link?id=eq.ga1", R"({"student_id":"d1"})");
    row("own link moved to their school", "PATCH", "guardian_link?id=eq.ga1", R"({"school_id":"school-demo"})");
    // ga1 exists, so with the merge-duplicates preference this insert becomes an update of it. It
    // must be refused like the PATCH that makes the same change.
    row("own link upserted onto their pupil", "POST", "guardian_link", R"({"id":"ga1","school_id":"{A}","guardian_person_id":"{P}","student_id":"d1"})");
    // A staff code can be used to sign in, as signInCodesAreTheServers() shows, so copying one is
    // refused on insert and on update. Clearing one with null counts as writing it.
    row("their teacher's staff code", "POST", "staff_employment", R"({"school_id":"{A}","person_id":"{P}","staff_code":"DEMOQZ-STF-002"})");
    row("own staff code changed to theirs", "PATCH", "staff_employment?id=eq.se-a", R"({"staff_code":"DEMOQZ-STF-002"})");
    row("own staff code cleared", "PATCH", "staff_employment?id=eq.se-a", R"({"staff_code":null})");
    row("template in their school", "POST", "report_card_template", R"({"school_id":"school-demo","name":"Ours","body":"{}"})");
    // td1 is a real template, so this reference and the one in the next case would satisfy a plain
    // existence check.
    row("version of their template", "POST", "report_card_template_version", R"({"school_id":"{A}","template_id":"td1","number":1,"body":"{}"})");
    row("assignment naming their template", "POST", "report_card_template_assignment", R"({"school_id":"{A}","period":"term","template_id":"td1"})");
    row("assignment of their class", "POST", "report_card_template_assignment", R"({"school_id":"{A}","period":"term","sub_class_id":"dc1","base_id":"builtin:standard"})");
    // Pupil codes are held to the same rule as staff codes; the school named here is the caller's
    // own.
    row("their pupil's code", "POST", "student", R"({"school_id":"{A}","first_name":"X","student_code":"DEMOQZ-STU-0001"})");
    // clang-format on
}

void TestBackendTenancy::linksToAnotherSchoolAreRefused()
{
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QString, body);
    // The empty token stands for the self-registered principal. The Prefer header goes with each
    // case, though only the one that sends the id ga1 meets an existing row.
    const Reply reply = rest(method.toStdString(), path.toStdString(), withIds(body.toStdString()), {},
        {{"Prefer", "resolution=merge-duplicates"}});
    QVERIFY2(refused(reply), reply.body.c_str());
}

// A reference to nothing could later name another school's row; it is refused as the database refuses it.
void TestBackendTenancy::aReferenceToNothingIsAForeignKeyViolation()
{
    // The pupil id exists in neither school, so the answer is a foreign key violation with 409 and
    // not the 403 given for a row of another school. The details are compared word for word and
    // follow PostgreSQL's own message, with the column, the value and the table.
    const Reply reply = rest("POST", "mark", withIds(R"({"school_id":"{A}","student_id":"no-such-pupil"})"));
    QCOMPARE(reply.status, 409);
    QCOMPARE(reply.object().value(QLatin1String("code")).toString(), QStringLiteral("23503"));
    QCOMPARE(reply.object().value(QLatin1String("details")).toString(),
        QStringLiteral("Key (student_id)=(no-such-pupil) is not present in table \"student\"."));
}

// A link that an earlier server let in gives no reading rights: its pupil is not of its school.
void TestBackendTenancy::linksWrittenBeforeGiveNothing()
{
    // Written by SQL because REST refuses such a link. School and guardian are the caller's own
    // and only the pupil is foreign, so a server that went by guardian links alone would now open
    // d1's rows.
    m_server->sql(withIds("INSERT INTO guardian_link (id, school_id, guardian_person_id, student_id) VALUES "
                          "('g-old', '{A}', '{P}', 'd1')"));
    // The guard removes the link even when a check below returns early. A link left behind would
    // carry the caller's school and the id d1, which the check after the test searches for in
    // guardian_link.
    const auto removeLink = qScopeGuard([&] { m_server->sql("DELETE FROM guardian_link WHERE id = 'g-old'"); });
    // An exact empty array is expected: the rows are filtered out, and the request itself is not
    // refused.
    for (const char* read :
        {"student?select=id&id=eq.d1", "mark?select=id&student_id=eq.d1", "enrolment?select=id&student_id=eq.d1"})
        QCOMPARE(rest("GET", read).body, std::string("[]"));
    const Reply pull = m_server->send("POST", "/sync/v1/pull", R"({"buckets":{},"limit":10000})", m_attacker);
    QCOMPARE(pull.status, 200);
    // Quoted, so that a generated id holding the same letters does not match.
    for (const char* mark : {"\"md1\"", "\"ed1\"", "DEMOQZ-STU-0001", "student:d1"})
        QVERIFY2(pull.body.find(mark) == std::string::npos, mark);
}

void TestBackendTenancy::resetCodesStayWithTheirSchool()
{
    // School and person are separate fields, so a caller can name its own school with somebody
    // else's person. That pairing is tried first, and the server must check that the person
    // belongs to the school.
    const auto request = [&](const std::string& school, const std::string& person, const std::string& token) {
        return m_server->send("POST", "/auth/reset-request",
            text(QJsonObject {{QLatin1String("school_id"), QString::fromStdString(school)},
                {QLatin1String("person_id"), QString::fromStdString(person)}}),
            token);
    };
    QCOMPARE(request(m_attackerSchool, "p-dparent", m_attacker).status, 403);
    QCOMPARE(request(m_attackerSchool, "p-dteacher", m_attacker).status, 403);
    // A person who really is in both schools belongs to neither alone: no code from either.
    const QJsonObject dual = m_server->signUp("dual@both.test");
    // The two ties differ in kind: a role in the self-registered school and a guardian link in the
    // demonstration school. Either must count as belonging, since there is one account behind both
    // and a new password would open it in both places.
    m_server->sql(withIds("INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-dual', '"
        + BackendFixture::uid(dual)
        + "', 'Dual');"
          "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES ('r-dual', '{A}', 'p-dual', "
          "'teacher', 1);"
          "INSERT INTO guardian_link (id, school_id, guardian_person_id, student_id) VALUES ('g-dual', "
          "'school-demo', 'p-dual', 'd1');"));
    const Reply dualReset = request(m_attackerSchool, "p-dual", m_attacker);
    QCOMPARE(dualReset.status, 403);
    QCOMPARE(errorOf(dualReset), QStringLiteral("forbidden"));
    QCOMPARE(request(demoSchool, "p-dual", m_demo.at("principal")).status, 403);
    // Removing the guardian link leaves the role as the only tie, and the same request changes
    // from 403 to 200. The earlier refusal was thus about the second school and not about the
    // person.
    m_server->sql("DELETE FROM guardian_link WHERE id = 'g-dual'");
    // Once the person is the attacker's alone, the attacker may reset the account.
    QCOMPARE(request(m_attackerSchool, "p-dual", m_attacker).status, 200);
    m_server->sql("DELETE FROM role_assignment WHERE id = 'r-dual'; DELETE FROM person WHERE id = 'p-dual'");
}

void TestBackendTenancy::signInCodesAreTheServers()
{
    // The attacks on codes above were refused; the teacher's code still names the teacher alone.
    const Reply resolved = m_server->send("POST", "/auth/resolve-login", R"({"identifier":"demoqz-stf-002"})");
    // The code was sent in small letters and without a token, so sign-in codes are matched without
    // regard to case and resolved before anybody is signed in.
    QCOMPARE(resolved.status, 200);
    QCOMPARE(resolved.object().value(QLatin1String("email")).toString(), QStringLiteral("teacher@demo.test"));
    // Codes the server hands out never repeat one in use, whichever school holds it.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(
            rest("POST", "staff_employment", withIds(R"({"school_id":"{A}","person_id":"p-afresh"})")).status, 201);
    const QJsonArray codes = rest("GET", "staff_employment?select=staff_code").array();
    // A set drops repeats, so equal sizes mean that no two employments share a code. The three
    // just added and se-a make at least four rows; two rows without a code would also fall
    // together and fail.
    QSet<QString> seen;
    for (const auto& code : codes)
        seen.insert(code.toObject().value(QLatin1String("staff_code")).toString());
    QCOMPARE(seen.size(), codes.size());
    QVERIFY(!seen.contains(QStringLiteral("DEMOQZ-STF-002")));
}

void TestBackendTenancy::filtersSeeOnlyReadableRows()
{
    // Prefixes of the parent's phone and a prefix nobody has answer alike: there is nothing to learn.
    for (const char* method : {"PATCH", "DELETE"}) {
        // %2B is an encoded plus sign, since a bare one in a query is read as a blank, and * is
        // the wildcard. The first filter matches people of the demonstration school in the table,
        // the second matches nobody. Equal status and body keep the caller from finding a number
        // by trying prefixes.
        const Reply hit = rest(method, "person?phone=like.%2B237*", R"({"bio":"x"})");
        const Reply miss = rest(method, "person?phone=like.999*", R"({"bio":"x"})");
        QCOMPARE(hit.status, 204);
        QCOMPARE(miss.status, hit.status);
        QCOMPARE(miss.body, hit.body);
    }
    // A broad update of the attacker's own rows is not refused for the other school's rows that also match.
    QCOMPARE(rest("PATCH", "student?first_name=eq.Ada", R"({"last_name":"Own"})").status, 204);
    // a1 and d1 share the first name, so the filter matches a pupil in each school. a1 takes the
    // new last name, and the check after the test expects d1 to keep the old one.
    QCOMPARE(rest("GET", "student?select=last_name&id=eq.a1").body, std::string(R"([{"last_name":"Own"}])"));
    // 204 says only that the request ran; the principal's read shows that gd1 was not among the
    // rows deleted.
    QCOMPARE(rest("DELETE", "guardian_link?student_id=eq.d1").status, 204);
    QCOMPARE(rest("GET", "guardian_link?select=id&id=eq.gd1", {}, m_demo.at("principal")).body,
        std::string(R"([{"id":"gd1"}])"));
}

void TestBackendTenancy::hostileFiltersLeaveTheServerStanding_data()
{
    // Filters are written as they go into the URL, which is why a plus sign appears as %2B.
    QTest::addColumn<QString>("filter");
    const auto row = [](const char* name, const QString& filter) { QTest::newRow(name) << filter; };
    // The stored texts are long runs of the letter a with no b, so this pattern cannot match them.
    // A matcher that backtracks would try each way of splitting the run into a and aa before
    // giving up, and the number of ways grows exponentially with the length.
    row("alternation that backtracks", QStringLiteral("message=match.(a|aa)*b"));
    row("nested plus", QStringLiteral("message=match.(a%2B)%2Bb"));
    row("nested stars, case ignored", QStringLiteral("message=imatch.((a*)*)*b"));
    row("many nested stars", QStringLiteral("message=match.((((((((((a*)*)*)*)*)*)*)*)*)*)*b"));
    row("counted wildcard groups", QStringLiteral("message=match.(.*a){20}b"));
    row("invalid pattern", QStringLiteral("message=match.(ab"));
    row("bound too large", QStringLiteral("message=match.a{1000}"));
    // Nested counts multiply: 100 times 100 times 100 asks for a million copies of one letter from
    // a pattern of about twenty characters.
    row("too many states", QStringLiteral("message=match.(((a{100}){100}){100})"));
    row("pattern too long", QStringLiteral("message=match.") + QString(4000, QLatin1Char('a')));
    // Negation and or() must not be a way round the handling of costly patterns, so the same kind
    // of pattern is tried inside each.
    row("negated pattern", QStringLiteral("message=not.match.(a|aa)*b"));
    row("pattern inside or", QStringLiteral("or=(message.match.(a|aa)*b,message.imatch.(a%2B)%2B$)"));
    // Forty wildcards followed by a b that the texts lack: like can be as costly as a pattern. The
    // next row makes the filter itself long, 900 times two characters, or 1800.
    row("like with many wildcards",
        QStringLiteral("message=like.") + QString(QStringLiteral("*a")).repeated(40) + u'b');
    row("like too long", QStringLiteral("message=ilike.") + QString(QStringLiteral("*a")).repeated(900));
    // 600 groups inside the outer one, each closed again, so the brackets balance and the depth
    // alone is the difficulty. The embeds that follow do the same with 40 pairs, which makes 80
    // levels.
    row("deeply nested or",
        QStringLiteral("or=(") + QString(QStringLiteral("or(")).repeated(600) + QStringLiteral("message.eq.x")
            + QString(600, QLatin1Char(')')) + u')');
    row("deeply nested embeds",
        QStringLiteral("select=id,") + QString(QStringLiteral("school(client_error_log(")).repeated(40)
            + QStringLiteral("id") + QString(80, QLatin1Char(')')));
    // 1500 times a and one b make a list of 1501 values. The next row tries depth instead of
    // length, with 800 arrays inside one another.
    row("long in list",
        QStringLiteral("message=in.(") + QString(QStringLiteral("a,")).repeated(1500) + QStringLiteral("b)"));
    row("contains deep",
        QStringLiteral("payload=cs.") + QString(800, QLatin1Char('[')) + QString(800, QLatin1Char(']')));
    row("text search of a long word", QStringLiteral("message=fts.") + QString(3000, QLatin1Char('a')));
}

void TestBackendTenancy::hostileFiltersLeaveTheServerStanding()
{
    QFETCH(QString, filter);
    // The data rows share the server, so the first one to run stores the texts and the others find
    // them there. The flag is set only after both inserts succeeded.
    static bool stored = false;
    if (!stored) {
        // Anybody may report an error, with a long text: one under the length patterns are matched on, one over.
        for (const int length : {30000, 40000}) {
            const std::string report = R"({"kind":"x","message":")" + std::string(std::size_t(length), 'a') + R"("})";
            QCOMPARE(m_server->send("POST", "/rest/v1/client_error_log", report).status, 201);
        }
        stored = true;
    }
    const std::string query = filter.toStdString();
    // The operator reads every row, so the filter meets the long texts; the others write with it.
    const std::vector<std::pair<std::string, const char*>> calls = {{m_operator, "GET"}, {m_attacker, "GET"},
        {m_attacker, "PATCH"}, {m_attacker, "DELETE"}, {std::string(), "PATCH"}, {std::string(), "DELETE"}};
    for (const auto& [token, method] : calls) {
        {
            // A body goes with PATCH only. The empty token in the last two calls sends the request
            // anonymously.
            const Reply reply = m_server->send(method, "/rest/v1/client_error_log?select=id&" + query,
                std::string(method) == "PATCH" ? R"({"kind":"y"})" : "", token);
            // A filter may be carried out or turned down with 400 and a message. A server error,
            // or an answer with some other status, fails the case.
            QVERIFY2(reply.status == 200 || reply.status == 204 || reply.status == 400, reply.body.c_str());
            if (reply.status == 400)
                QVERIFY(!reply.object().value(QLatin1String("message")).toString().isEmpty());
        }
    }
    // Asked after each filter, so a server that has stopped is noticed at the row that stopped it.
    // The count then shows that neither the other school's DELETE nor the anonymous one removed a
    // report. It expects the two long texts to be the only reports, so other tests must not leave
    // one behind.
    QCOMPARE(m_server->send("GET", "/auth/v1/health").status, 200);
    QCOMPARE(m_server->send("GET", "/rest/v1/client_error_log?select=id", {}, m_operator).array().size(), 2);
}

void TestBackendTenancy::storageFoldersNameTheirOwner_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("own school") << "{A}" << true;
    QTest::newRow("the other school") << "school-demo" << false;
    // The folder must equal the school id exactly. Capitals and blanks, sent as %20, give near
    // matches that a comparison ignoring case or trimming the name would take for the real folder.
    QTest::newRow("the other school in capitals") << "SCHOOL-DEMO" << false;
    QTest::newRow("the other school after a blank") << "%20school-demo" << false;
    QTest::newRow("the other school before a blank") << "school-demo%20" << false;
    QTest::newRow("own school in capitals") << "{A-upper}" << false;
    QTest::newRow("no school at all") << "shared" << false;
}

void TestBackendTenancy::storageFoldersNameTheirOwner()
{
    QFETCH(QString, folder);
    QFETCH(bool, allowed);
    // {A-upper} is handled apart because withIds() replaces only {A} and {P}. The case needs a
    // small letter in the generated school id; without one the folder would be the school's own
    // and the upload allowed.
    std::string name = folder == u"{A-upper}" ? QString::fromStdString(m_attackerSchool).toUpper().toStdString()
                                              : withIds(folder.toStdString());
    for (const char* bucket : {"report-cards", "school-documents", "library"}) {
        // Learning materials keep a school's files under "school/<school>/".
        const std::string folder = std::string(bucket) == "library" ? "school/" + name : name;
        // The two uploads use different file names, so neither result depends on whether the other
        // was stored.
        const Reply reply
            = m_server->send("POST", "/storage/v1/object/" + std::string(bucket) + "/" + folder + "/x.pdf", "%PDF-1.4",
                m_attacker, {{"Content-Type", "application/pdf"}, {"x-upsert", "true"}});
        QVERIFY2((reply.status == 200) == allowed, reply.body.c_str());
        // Nobody else may write there either: the demonstration school's teacher is refused the same folders (and
        // their own school's verification papers, which its managers alone file).
        const Reply other
            = m_server->send("POST", "/storage/v1/object/" + std::string(bucket) + "/" + folder + "/y.pdf", "%PDF-1.4",
                m_demo.at("teacher"), {{"Content-Type", "application/pdf"}, {"x-upsert", "true"}});
        // The comparison is with the exact id, so among these cases the teacher writes once:
        // folder school-demo in the bucket library. The variants in capitals or with a blank stay
        // refused.
        const bool teacherWrites = name == demoSchool && std::string(bucket) == "library";
        QVERIFY2((other.status == 200) == teacherWrites, other.body.c_str());
    }
}

void TestBackendTenancy::endedSessionsStopTheirTokens()
{
    // Whether REST, the sync download and storage serve the token.
    const auto reaches = [&](const std::string& token) {
        // The order is REST, sync, storage, and the vectors below keep to it, so the position that
        // differs tells which route answered otherwise than expected.
        return std::vector<bool> {m_server->send("GET", "/rest/v1/mark?select=id", {}, token).status == 200,
            m_server->send("POST", "/sync/v1/pull", "{}", token).status == 200,
            m_server->send("GET", "/storage/v1/object/report-cards/school-demo/d1/card.pdf", {}, token).status == 200};
    };
    const std::vector<bool> served {true, true, true};
    const std::vector<bool> refusedEverywhere {false, false, false};
    // A sign-in of its own, so that the logout is for this session and not for the one behind the
    // shared teacher token.
    const std::string signedOut = BackendFixture::token(m_server->signIn("teacher@demo.test"));
    QCOMPARE(reaches(signedOut), served);
    QCOMPARE(m_server->send("POST", "/auth/v1/logout", {}, signedOut).status, 204);
    QCOMPARE(reaches(signedOut), refusedEverywhere);

    // A refresh token used a second time ends its session: the access tokens of that session stop as well.
    const QJsonObject session = m_server->signIn("teacher@demo.test");
    // The lambda below keeps sending this first refresh token. Its first use succeeds and brings
    // new tokens; the second is a reuse and gets 400 at once, because initTestCase() set the reuse
    // interval to 0.
    const std::string refresh = session.value(QLatin1String("refresh_token")).toString().toStdString();
    const auto refreshWith = [&] {
        return m_server->send("POST", "/auth/v1/token?grant_type=refresh_token",
            text(QJsonObject {{QLatin1String("refresh_token"), QString::fromStdString(refresh)}}));
    };
    const Reply renewed = refreshWith();
    QCOMPARE(renewed.status, 200);
    const std::string renewedToken = BackendFixture::token(renewed.object());
    QCOMPARE(reaches(renewedToken), served);
    QCOMPARE(refreshWith().status, 400);
    QCOMPARE(reaches(renewedToken), refusedEverywhere);
    // Both generations are checked: the access token from the refresh and the one from the sign-in
    // belong to the same session.
    QCOMPARE(reaches(BackendFixture::token(session)), refusedEverywhere);

    // A password reset ends every session of the account, the one in use included.
    const std::string beforeReset = BackendFixture::token(m_server->signIn("teacher@demo.test"));
    QCOMPARE(reaches(beforeReset), served);
    // The principal asks for the code on the teacher's behalf. The reset itself is sent without a
    // token and identifies the teacher by staff code.
    const Reply code = m_server->send("POST", "/auth/reset-request",
        R"({"school_id":"school-demo","person_id":"p-dteacher"})", m_demo.at("principal"));
    QCOMPARE(code.status, 200);
    const Reply reset = m_server->send("POST", "/auth/reset-complete",
        text(QJsonObject {{QLatin1String("identifier"), QLatin1String("DEMOQZ-STF-002")},
            {QLatin1String("code"), code.object().value(QLatin1String("code"))},
            {QLatin1String("password"), QLatin1String("a-new-password")}}));
    QCOMPARE(reset.status, 200);
    QCOMPARE(reaches(beforeReset), refusedEverywhere);
    // The shared token comes from another sign-in than beforeReset, so its refusal shows that the
    // reset reaches past a single session.
    QCOMPARE(reaches(m_demo.at("teacher")), refusedEverywhere);
    // The old password and token no longer work, so the shared token has to be replaced before the
    // function ends. The check after the test and the later tests read with it.
    m_demo["teacher"] = BackendFixture::token(m_server->signIn("teacher@demo.test", "a-new-password"));
    QCOMPARE(reaches(m_demo.at("teacher")), served);
}

void TestBackendTenancy::secondFactorGuardsEveryRoute()
{
    // A teacher of the demonstration school turns on two-step sign-in.
    const QJsonObject first = m_server->signUp("careful@demo.test");
    const std::string uid = BackendFixture::uid(first);
    m_server->sql("INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-careful', '" + uid
        + "', 'Careful');"
          "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES ('r-careful', "
          "'school-demo', 'p-careful', 'teacher', 1);");
    // Each position is true when that route let the token in, which is not the same as success. An
    // unknown procedure answers 404 only to a token that has been accepted, so there 404 counts as
    // let in.
    const auto reaches = [&](const std::string& token) {
        return std::vector<bool> {m_server->send("GET", "/rest/v1/mark?select=id", {}, token).status == 200,
            m_server->send("POST", "/rest/v1/rpc/no_such_procedure", "{}", token).status == 404,
            m_server->send("POST", "/sync/v1/pull", "{}", token).status == 200,
            m_server->send("GET", "/storage/v1/object/report-cards/school-demo/d1/card.pdf", {}, token).status == 200,
            // A teacher may ask for no reset code: the refusal says so only once the token is let in at all.
            errorOf(m_server->send(
                "POST", "/auth/reset-request", R"({"school_id":"school-demo","person_id":"p-dparent"})", token))
                == u"forbidden"};
    };
    const std::vector<bool> served {true, true, true, true, true};
    const std::vector<bool> refusedEverywhere {false, false, false, false, false};
    const std::string aal1 = BackendFixture::token(first);
    // A baseline from before the factor exists: later refusals of this token are then due to the
    // second step and not to a missing role.
    QCOMPARE(reaches(aal1), served);

    const httplib::Headers versioned {{"X-Supabase-Api-Version", "2024-01-01"}};
    const QJsonObject factor = m_server
                                   ->send("POST", "/auth/v1/factors",
                                       R"({"factor_type":"totp","friendly_name":"Authenticator"})", aal1, versioned)
                                   .object();
    const std::string factorPath = "/auth/v1/factors/" + factor.value(QLatin1String("id")).toString().toStdString();
    // The secret arrives as base32 text, while totp() is given the decoded bytes.
    const std::string secret = base32Decode(
        factor.value(QLatin1String("totp")).toObject().value(QLatin1String("secret")).toString().toStdString())
                                   .value();
    // Each call opens a new challenge and answers it with the given code, so a challenge that
    // failed or was used is not taken up again. A successful answer brings a new token.
    const auto stepUp = [&](const std::string& token, const std::string& code) {
        const QString challenge = m_server->send("POST", factorPath + "/challenge", {}, token, versioned)
                                      .object()
                                      .value(QLatin1String("id"))
                                      .toString();
        return m_server->send("POST", factorPath + "/verify",
            text(QJsonObject {
                {QLatin1String("challenge_id"), challenge}, {QLatin1String("code"), QString::fromStdString(code)}}),
            token, versioned);
    };
    const Reply verified = stepUp(aal1, totp(secret, unixNow()));
    QCOMPARE(verified.status, 200);
    const std::string aal2 = BackendFixture::token(verified.object());
    QCOMPARE(reaches(aal2), served);
    // The token of the same session from before the second step no longer reaches anything.
    QCOMPARE(reaches(aal1), refusedEverywhere);

    // A later password sign-in is only the first step: nothing is served until its code is checked, while the
    // auth service still lets it take that step.
    const std::string password = BackendFixture::token(m_server->signIn("careful@demo.test"));
    QCOMPARE(reaches(password), refusedEverywhere);
    QCOMPARE(m_server->send("GET", "/rest/v1/mark?select=id", {}, password).object().value(QLatin1String("code")),
        QJsonValue(QStringLiteral("PGRST301")));
    QCOMPARE(m_server->send("GET", "/auth/v1/user", {}, password).status, 200);
    // Codes change every 30 seconds, so one from 600 seconds ahead is 20 steps away and outside
    // what the server accepts. The failed attempt must leave the session where it was, still short
    // of the second step.
    QCOMPARE(stepUp(password, totp(secret, unixNow() + 600)).status, 422);
    QCOMPARE(reaches(password), refusedEverywhere);
    // A code verifies once: the second step takes the next code the authenticator shows.
    const Reply second = stepUp(password, totp(secret, unixNow() + 30));
    QCOMPARE(second.status, 200);
    QCOMPARE(reaches(BackendFixture::token(second.object())), served);

    // Turned off again, a password alone is enough.
    QCOMPARE(m_server->send("DELETE", factorPath, {}, aal2, versioned).status, 200);
    QCOMPARE(reaches(BackendFixture::token(m_server->signIn("careful@demo.test"))), served);
    m_server->sql("DELETE FROM role_assignment WHERE id = 'r-careful'; DELETE FROM person WHERE id = 'p-careful'");
}

void TestBackendTenancy::avatarsAreReadBySchoolmatesOnly()
{
    // A fresh sign-in is made because m_demo keeps tokens only, and the folder is named after the
    // account id, not the person id.
    const QJsonObject principal = m_server->signIn("principal@demo.test");
    const std::string path = "/storage/v1/object/avatars/" + BackendFixture::uid(principal) + "/avatar.jpg";
    const Reply upload = m_server->send("POST", path, "jpeg bytes", BackendFixture::token(principal),
        {{"Content-Type", "image/jpeg"}, {"x-upsert", "true"}});
    QCOMPARE(upload.status, 200);
    QCOMPARE(m_server->send("GET", path, {}, BackendFixture::token(principal)).status, 200);
    QCOMPARE(m_server->send("GET", path, {}, m_demo.at("parent")).body, std::string("jpeg bytes"));
    // The parent's read just before shows that the file is there, so this failure and the
    // anonymous one below are refusals and not a missing file.
    QVERIFY(m_server->send("GET", path, {}, m_attacker).status != 200);
    QVERIFY(m_server->send("GET", path, {}).status != 200);
    // A signed link lets whoever holds it read the file for a while, so making one needs the same
    // right as reading.
    const std::string sign = "/storage/v1/object/sign/avatars/" + BackendFixture::uid(principal) + "/avatar.jpg";
    QCOMPARE(m_server->send("POST", sign, R"({"expiresIn":3600})", m_demo.at("teacher")).status, 200);
    QVERIFY(m_server->send("POST", sign, R"({"expiresIn":3600})", m_attacker).status != 200);
    // Nobody writes into another user's folder, a schoolmate included.
    QVERIFY(m_server->send("POST", path, "other", m_demo.at("teacher"), {{"x-upsert", "true"}}).status != 200);
}

void TestBackendTenancy::teachersGetNoResetCodes()
{
    const Reply reply = m_server->send("POST", "/auth/reset-request",
        R"({"school_id":"school-demo","person_id":"p-dprincipal"})", m_demo.at("teacher"));
    QCOMPARE(reply.status, 403);
    QCOMPARE(errorOf(reply), QStringLiteral("forbidden"));
    // The principal may ask for codes for others, as the session test does, but not for the own
    // account. That case has its own word, self, instead of forbidden.
    const Reply self = m_server->send("POST", "/auth/reset-request",
        R"({"school_id":"school-demo","person_id":"p-dprincipal"})", m_demo.at("principal"));
    QCOMPARE(errorOf(self), QStringLiteral("self"));
}

// A teacher marks only the offerings they teach and only while entry is open; only leaders reopen entry.
void TestBackendTenancy::marksFollowTeachingAndEntryWindows()
{
    // Both offerings are for the same subject and class, and the teacher has that subject; they
    // differ only in who teaches them. The window holds for level ld1, and dc1 is put in that
    // level, so ad-closed falls under a window whose entry closed in 2020. ad-open names no
    // sequence and so falls under no window.
    m_server->sql(
        "INSERT INTO subject (id, school_id, name) VALUES ('subd', 'school-demo', 'Maths');"
        "INSERT INTO teacher_subject (id, school_id, person_id, subject_id) VALUES ('tsd', 'school-demo', "
        "'p-dteacher', 'subd');"
        "INSERT INTO subject_offering (id, school_id, subject_id, sub_class_id, teacher_person_id) VALUES"
        " ('od-other', 'school-demo', 'subd', 'dc1', 'p-dprincipal'), ('od-own', 'school-demo', 'subd', 'dc1', "
        "'p-dteacher');"
        "INSERT INTO sequence (id, school_id, name) VALUES ('sqd', 'school-demo', 'Sequence 1');"
        "INSERT INTO sequence_window (id, school_id, sequence_id, level_id, starts_on, ends_on, entry_closes_on) "
        "VALUES ('swd', 'school-demo', 'sqd', 'ld1', '2020-01-01', '2020-01-31', '2020-02-07');"
        "UPDATE sub_class SET level_id = 'ld1' WHERE id = 'dc1';"
        "INSERT INTO assessment (id, school_id, subject_offering_id, kind) VALUES"
        " ('ad-other', 'school-demo', 'od-other', 'test'), ('ad-open', 'school-demo', 'od-own', 'test');"
        "INSERT INTO assessment (id, school_id, subject_offering_id, sequence_id, kind) VALUES"
        " ('ad-closed', 'school-demo', 'od-own', 'sqd', 'test');");
    const std::string teacher = m_demo.at("teacher");
    // The body is the same but for the assessment, so a different answer is due to that alone.
    const auto mark = [&](const char* assessment) {
        return rest("POST", "mark",
            std::string(R"({"school_id":"school-demo","student_id":"d1","score":12,"assessment_id":")") + assessment
                + R"("})",
            teacher);
    };
    QCOMPARE(mark("ad-open").status, 201);
    const Reply other = mark("ad-other");
    QVERIFY2(refused(other), other.body.c_str());
    const Reply closed = mark("ad-closed");
    QVERIFY2(refused(closed), closed.body.c_str());
    // The code is the same 42501 as for the wrong offering; the text entry_closed is what tells a
    // closed window from a missing right.
    QVERIFY(closed.body.find("entry_closed") != std::string::npos);
    // Moving an own mark into the other teacher's offering is refused too.
    QCOMPARE(rest("PATCH", "mark?assessment_id=eq.ad-open", R"({"assessment_id":"ad-other"})", teacher).status, 403);
    // Deleting is writing: not another teacher's mark, not a mark of a closed sequence, not another school's.
    m_server->sql(
        "INSERT INTO mark (id, school_id, assessment_id, student_id, score) VALUES"
        " ('md-other', 'school-demo', 'ad-other', 'd1', 9), ('md-closed', 'school-demo', 'ad-closed', 'd1', 8);");
    // Both marks were put in by SQL, since the teacher could not have written them through REST.
    QVERIFY(refused(rest("DELETE", "mark?id=eq.md-other", {}, teacher)));
    const Reply closedDelete = rest("DELETE", "mark?id=eq.md-closed", {}, teacher);
    QVERIFY2(refused(closedDelete), closedDelete.body.c_str());
    QVERIFY(closedDelete.body.find("entry_closed") != std::string::npos);
    QVERIFY(refused(rest("DELETE", "assessment?id=eq.ad-other", {}, teacher)));
    // With no token given, this comes from the self-registered school. Its answer is not looked
    // at; the principal's read shows both marks, ordered by id so that the text can be compared
    // exactly.
    rest("DELETE", "mark?id=eq.md-other");
    QCOMPARE(rest("GET", "mark?select=id&id=in.(md-other,md-closed)&order=id", {}, m_demo.at("principal")).body,
        std::string(R"([{"id":"md-closed"},{"id":"md-other"}])"));

    // One body is sent in turn by the teacher, the principal and the other school, so the answers
    // differ by caller only. The far date keeps the grant open however late the test runs.
    const std::string grant = R"({"school_id":"school-demo","sequence_id":"sqd","sub_class_id":"dc1",)"
                              R"("open_until":"2999-01-01T00:00:00.000Z"})";
    QVERIFY(refused(rest("POST", "sequence_reopen", grant, teacher)));
    QCOMPARE(rest("POST", "sequence_reopen", grant, m_demo.at("principal")).status, 201);
    // The grant is not taken back in this test, so the refusals for the closed sequence had to
    // come before it. Writing and deleting are now both allowed in that sequence.
    QCOMPARE(mark("ad-closed").status, 201);
    QCOMPARE(rest("DELETE", "mark?id=eq.md-closed", {}, teacher).status, 204);
    // An attacker's school cannot reopen the demonstration school's sequence.
    QVERIFY(refused(rest("POST", "sequence_reopen", grant)));
}

// A school's report templates are written by its principal and vice-principals only; the server names who
// published a version, and a published version never changes.
void TestBackendTenancy::reportTemplatesAreTheLeadershipsToWrite()
{
    const std::string principal = m_demo.at("principal");
    const std::string teacher = m_demo.at("teacher");
    // The preference allows the insert to act as an update, and that way in must be refused as
    // well.
    QVERIFY(refused(rest("POST", "report_card_template",
        R"({"id":"tt1","school_id":"school-demo","name":"By a teacher","body":"{}"})", teacher,
        {{"Prefer", "resolution=merge-duplicates"}})));
    QVERIFY(refused(rest("POST", "report_card_template_assignment",
        R"({"school_id":"school-demo","period":"term","base_id":"builtin:standard"})", teacher)));
    QVERIFY(refused(rest("POST", "report_card_template_version",
        R"({"school_id":"school-demo","template_id":"td1","number":1,"body":"{}"})", teacher)));
    QVERIFY(refused(rest("PATCH", "report_card_template?id=eq.td1", R"({"name":"Renamed"})", teacher)));
    // The teacher may read the template, and the old name shows that the refused renaming had no
    // effect.
    QCOMPARE(rest("GET", "report_card_template?select=name&id=eq.td1", {}, teacher).body,
        std::string(R"([{"name":"Demo card"}])"));

    QCOMPARE(
        rest("POST", "report_card_template",
            R"({"id":"tp1","school_id":"school-demo","name":"Ours","base_id":"builtin:classic-annual","body":"{}"})",
            principal)
            .status,
        201);
    // The publisher is the caller, whoever the upload names.
    QCOMPARE(
        rest("POST", "report_card_template_version",
            R"({"id":"vp1","school_id":"school-demo","template_id":"tp1","number":1,"body":"{}","published_by":"p-dteacher"})",
            principal)
            .status,
        201);
    // The upload named p-dteacher as publisher. The stored value is p-dprincipal, the person
    // behind the token, and the difference raised no error.
    QCOMPARE(rest("GET", "report_card_template_version?select=published_by&id=eq.vp1", {}, teacher).body,
        std::string(R"([{"published_by":"p-dprincipal"}])"));
    // The principal published this version and is still refused, so the rule hangs on the row and
    // not on the role.
    QVERIFY(refused(rest("PATCH", "report_card_template_version?id=eq.vp1", R"({"body":"[]"})", principal)));
    QCOMPARE(rest("GET", "report_card_template_version?select=body&id=eq.vp1", {}, principal).body,
        std::string(R"([{"body":"{}"}])"));
    QCOMPARE(
        rest("POST", "report_card_template_assignment",
            R"({"school_id":"school-demo","period":"term","sub_class_id":"dc1","template_id":"tp1","base_id":"builtin:standard"})",
            principal)
            .status,
        201);
    // A built-in is named by its own kind of id, never by a school template's.
    const Reply notBuiltin = rest("POST", "report_card_template_assignment",
        R"({"school_id":"school-demo","period":"term","base_id":"td1"})", principal);
    // td1 is a template of this very school, so what is wrong is the kind of id and not whose it
    // is. The answer is a failed check, 400 with 23514, because the principal does have the right
    // to write assignments.
    QCOMPARE(notBuiltin.status, 400);
    QCOMPARE(notBuiltin.object().value(QLatin1String("code")).toString(), u"23514");
}

// A school's lessons and its teachers' days are written by the school's set-up managers only; staff read them.
void TestBackendTenancy::timetablesAreTheManagersToWrite()
{
    const std::string principal = m_demo.at("principal");
    const std::string teacher = m_demo.at("teacher");
    // This lesson and the availability after it concern the teacher personally, which gives no
    // right to write them.
    QVERIFY(refused(rest("POST", "timetable_slot",
        R"({"school_id":"school-demo","sub_class_id":"dc1","teacher_person_id":"p-dteacher","day_of_week":1,"period":1})",
        teacher)));
    QVERIFY(refused(rest("POST", "teacher_availability",
        R"({"school_id":"school-demo","person_id":"p-dteacher","day_of_week":6})", teacher)));
    // The day is 2 here and in the lesson below, so the lesson falls on a day set for its teacher.
    QCOMPARE(rest("POST", "teacher_availability",
                 R"({"id":"av1","school_id":"school-demo","person_id":"p-dteacher","day_of_week":2})", principal)
                 .status,
        201);
    QCOMPARE(
        rest("POST", "timetable_slot",
            R"({"id":"ts1","school_id":"school-demo","sub_class_id":"dc1","teacher_person_id":"p-dteacher","day_of_week":2,"period":1})",
            principal)
            .status,
        201);
    // Updates are tried apart from inserts, since a rule on inserts alone would let the teacher
    // change rows that already exist.
    QVERIFY(refused(rest("PATCH", "teacher_availability?id=eq.av1", R"({"day_of_week":5})", teacher)));
    QVERIFY(refused(rest("PATCH", "timetable_slot?id=eq.ts1", R"({"period":3})", teacher)));
    // Day 2 and period 1 are the values the principal wrote, so the refused updates changed
    // nothing. The teacher and the parent do the reading, which shows that reading is wider than
    // writing.
    QCOMPARE(rest("GET", "teacher_availability?select=day_of_week&id=eq.av1", {}, teacher).body,
        std::string(R"([{"day_of_week":2}])"));
    QCOMPARE(rest("GET", "timetable_slot?select=period&id=eq.ts1", {}, m_demo.at("parent")).body,
        std::string(R"([{"period":1}])"));
}

void TestBackendTenancy::reportCardsMoveForwardByTheirSigners()
{
    const std::string principal = m_demo.at("principal");
    const std::string teacher = m_demo.at("teacher");
    // %1 is where withStatus() puts the status. QString::arg() fills the lowest-numbered marker,
    // so the rest of the JSON must hold no other percent sign followed by a digit.
    const std::string card
        = R"({"id":"rcd1","school_id":"school-demo","student_id":"d1","term_id":"dt1","status":"%1"})";
    const auto withStatus
        = [&](const char* status) { return QString::fromStdString(card).arg(QLatin1String(status)).toStdString(); };
    // The cards name this term, so it is stored first.
    m_server->sql("INSERT INTO term (id, school_id, name) VALUES ('dt1', 'school-demo', 'Term 1');");
    // A teacher who is not the pupil's class master neither issues nor releases.
    QVERIFY(refused(rest("POST", "report_card", withStatus("released"), teacher)));
    QVERIFY(refused(rest("POST", "report_card", withStatus("issued"), teacher)));
    // Another school's principal cannot write the demonstration school's cards, nor name its pupil in its own.
    QVERIFY(rest("POST", "report_card", withStatus("issued")).status >= 400);
    // A failure status of whatever kind is accepted, for this request and the one before it; the
    // two name different schools and need not fail alike.
    QVERIFY(rest("POST", "report_card",
                withIds(R"({"id":"rca1","school_id":"{A}","student_id":"d1","term_id":"t1","status":"issued"})"))
                .status
        >= 400);
    QCOMPARE(rest("POST", "report_card", withStatus("issued"), principal).status, 201);
    // The card is issued by now, so releasing it would be a step forward; the refusal is about the
    // teacher's right.
    QVERIFY(refused(rest("PATCH", "report_card?id=eq.rcd1", R"({"status":"released"})", teacher)));
    QCOMPARE(rest("PATCH", "report_card?id=eq.rcd1", R"({"status":"signed"})", principal).status, 204);
    const Reply backwards = rest("PATCH", "report_card?id=eq.rcd1", R"({"status":"issued"})", principal);
    // Going from signed back to issued fails even for the principal, who did both steps. It is a
    // failed check, 400 with 23514, and not a missing right, and the read shows that the status
    // stayed signed.
    QCOMPARE(backwards.status, 400);
    QCOMPARE(backwards.object().value(QLatin1String("code")).toString(), u"23514");
    QCOMPARE(rest("GET", "report_card?select=status&id=eq.rcd1", {}, principal).body,
        std::string(R"([{"status":"signed"}])"));
    // A signature profile is its owner's own.
    QVERIFY(refused(rest("POST", "signature_profile",
        R"({"id":"sp1","school_id":"school-demo","person_id":"p-dprincipal","full_name":"Forged"})", teacher)));
}

// Runs the functions without a GUI. The moc include has to follow the class, because the Q_OBJECT
// type it completes is declared in this .cpp.
QTEST_GUILESS_MAIN(TestBackendTenancy)
#include "test_backend_tenancy.moc"
