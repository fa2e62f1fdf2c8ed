// What a school's records may hold, whoever writes them: a mark stays in its sheet (its markers and leaders alone
// change or remove it, and only while entry is open), an assessment moves between offerings and sequences by a
// leader's hand while entry is open, every amount, score, average, weekday, status, date and reason is of its
// column's domain (refused with the database's code, nothing stored), the ledger reads stored amounts as the
// numbers they are, and an upsert tells nothing of another school's ids.
#include "support/backend_fixture.h"

#include "data/demo/demo_school.h"
#include "policy/column_domains.h"
#include "server.h"
#include "service/online_payments.h"

#include <QTest>

using namespace quillora::backend;
using namespace quillora::backend::testing;
using namespace Qt::StringLiterals;

namespace {

// Sent with a POST, this turns a plain insert into an upsert: a row whose id is already stored is
// changed instead of added. The cases tell the two apart by status, 200 when a stored row was
// merged and 201 when the row is new.
const httplib::Headers kMerge {{"Prefer", "resolution=merge-duplicates"}};

// Text that does not parse gives an empty array, which compares equal to a table with no rows, so
// an expected list must be valid JSON for its comparison to mean anything.
QJsonArray rows(const char* json)
{
    return QJsonDocument::fromJson(json).array();
}

// Gives an empty string when the answer has no code, so a write that succeeded, or one refused
// without a code, never matches an expected code.
QString codeOf(const Reply& reply)
{
    return reply.object().value(u"code"_s).toString();
}

// The school: two classes of one level, a pupil in each; a subject taught in the first class by two teachers
// (two sheets); a sequence whose entry has closed, two open ones; marks in the teacher's sheets.
const char* const kSchool
    = "INSERT INTO school (id, name, verification_status) VALUES ('S', 'Hill', 'verified'), ('T', 'Other', "
      "'verified');"
      "INSERT INTO level (id, school_id, name) VALUES ('L', 'S', 'Form 1');"
      "INSERT INTO sub_class (id, school_id, level_id, name) VALUES ('C1', 'S', 'L', '1A'), ('C2', 'S', 'L', '1B');"
      "INSERT INTO student (id, school_id, first_name, last_name, current_sub_class_id) VALUES"
      " ('s1', 'S', 'Ada', 'Obi', 'C1'), ('s2', 'S', 'Ben', 'Eze', 'C2'), ('t1', 'T', 'Cy', 'Ndi', NULL);"
      "INSERT INTO subject (id, school_id, name) VALUES ('sub', 'S', 'Maths');"
      "INSERT INTO teacher_subject (id, school_id, person_id, subject_id) VALUES"
      " ('ts1', 'S', 'p-teacher', 'sub'), ('ts2', 'S', 'p-colleague', 'sub');"
      "INSERT INTO subject_offering (id, school_id, subject_id, sub_class_id, teacher_person_id) VALUES"
      " ('o-own', 'S', 'sub', 'C1', 'p-teacher'), ('o-colleague', 'S', 'sub', 'C1', 'p-colleague');"
      "INSERT INTO sequence (id, school_id, name) VALUES ('q-open', 'S', 'One'), ('q-open2', 'S', 'Two'),"
      " ('q-closed', 'S', 'Old');"
      "INSERT INTO sequence_window (id, school_id, sequence_id, level_id, starts_on, ends_on, entry_closes_on) "
      "VALUES ('w1', 'S', 'q-closed', 'L', '2020-01-01', '2020-01-31', '2020-02-07');"
      "INSERT INTO academic_year (id, school_id, label, starts_on) VALUES ('y0', 'S', '2023/24', '2023-09-04'),"
      " ('y1', 'S', '2024/25', '2024-09-02');"
      "INSERT INTO fee_structure (id, school_id, name, amount, is_published) VALUES ('f1', 'S', 'Tuition', 500, 1);"
      "INSERT INTO report_card (id, school_id, student_id, status) VALUES ('rc1', 'S', 's1', 'issued');";

// The sheets as they stand before each case.
const char* const kSheets
    = "DELETE FROM mark; DELETE FROM assessment;"
      "INSERT INTO assessment (id, school_id, subject_offering_id, sequence_id, kind, max_score) VALUES"
      " ('a-own', 'S', 'o-own', 'q-open', 'test', 20), ('a-colleague', 'S', 'o-colleague', 'q-open', 'test', 20),"
      " ('a-closed', 'S', 'o-own', 'q-closed', 'test', 20);"
      "INSERT INTO mark (id, school_id, assessment_id, student_id, score) VALUES"
      " ('m-own', 'S', 'a-own', 's1', 12), ('m-colleague', 'S', 'a-colleague', 's1', 13),"
      " ('m-closed', 'S', 'a-closed', 's1', 14);";

} // namespace

// One server and one school serve all the cases. Only marks and assessments are put back before
// each of them; a case that needs payments, charges or kept copies in a known state deletes and
// inserts those itself, so that it does not depend on what ran earlier.
class TestBackendDomains : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once, ahead of the first case, so the tokens and the school are there for
    // all of them.
    void initTestCase();
    // Qt Test runs this before each data row as well as before each test function, so a mark
    // deleted for one actor is back for the next.
    void init();
    void aMarkStaysInItsSheet_data();
    void aMarkStaysInItsSheet();
    void assessmentsMoveByALeadersHand_data();
    void assessmentsMoveByALeadersHand();
    void valuesStayInTheirDomain_data();
    void valuesStayInTheirDomain();
    void valuesTheAppWritesAreAccepted();
    void theDemoSchoolsValuesAreInTheirDomains();
    void theBinRestoresOnlyRowsOfTheirDomains();
    void theLedgerReadsStoredAmountsAsNumbers();
    void anUpsertTellsNothingOfHiddenIds();

private:
    // Sends the request with the actor's own token, so the answer depends on who asks. An actor
    // that initTestCase did not sign up makes at() throw, which stops a misspelt name from passing
    // as a caller without rights.
    Reply rest(const std::string& actor, const std::string& method, const std::string& path,
        const std::string& body = {}, const httplib::Headers& headers = {})
    {
        return m_server->send(method, "/rest/v1/" + path, body, m_tokens.at(actor), headers);
    }
    // The rows an operator reads.
    QJsonArray stored(const std::string& path) { return rest("operator", "GET", path).array(); }

    // Created in initTestCase and kept for the whole run; its contents carry over from case to
    // case except where a case or init() resets them.
    std::unique_ptr<BackendFixture> m_server;
    std::map<std::string, std::string> m_tokens;
};

// Signs the actors up through the server to get real tokens, then writes their persons, roles and
// jobs straight into the store together with the school. The direct SQL is needed because the
// rights the cases rely on must exist before anyone can use them.
void TestBackendDomains::initTestCase()
{
    m_server = std::make_unique<BackendFixture>();
    std::string sql;
    std::string roles;
    for (const char* actor : {"principal", "teacher", "colleague", "secretary", "accountant", "counsellor",
             "discipline", "operator", "rival"}) {
        // The person's id is built from the actor's name, 'p-teacher' for "teacher". The school's
        // SQL and the request bodies name people by these ids, so renaming an actor here means
        // changing those texts too.
        const QJsonObject session = m_server->signUp(std::string(actor) + "@domains.test");
        m_tokens[actor] = BackendFixture::token(session);
        sql += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-" + std::string(actor) + "', '"
            + BackendFixture::uid(session) + "', '" + actor + "');";
    }
    // Two actors hold the same role: "teacher" and "colleague" are both teachers, each with a
    // sheet of their own, which separates a right over one's own sheet from a right that comes
    // with the role. The operator and the rival are left out because they hold no role in school
    // S.
    const std::vector<std::pair<std::string, std::string>> held
        = {{"principal", "principal"}, {"teacher", "teacher"}, {"colleague", "teacher"}, {"secretary", "secretary"},
            {"accountant", "accountant"}, {"counsellor", "guidance_counselor"}, {"discipline", "discipline_master"}};
    // Each of these actors gets both an active role and an employment in school S, so a refusal
    // later comes from what the role may do and not from a missing membership.
    for (const auto& [actor, role] : held) {
        sql += "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES ('r-" + actor
            + "', 'S', 'p-" + actor + "', '" + role + "', 1);"
            + "INSERT INTO staff_employment (id, school_id, person_id) VALUES ('e-" + actor + "', 'S', 'p-" + actor
            + "');";
    }
    // The persons come first in the text, ahead of the sheets that name p-teacher and p-colleague.
    // The operator is a platform user without a school role, and the rival is a principal, but of
    // school T, so what the rival is denied is down to the school and not to the rank.
    m_server->sql(sql + kSchool
        + "INSERT INTO platform_user (person_id, role) VALUES ('p-operator', 'super_admin');"
          "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES"
          " ('r-rival', 'T', 'p-rival', 'principal', 1);"
          "INSERT INTO staff_employment (id, school_id, person_id) VALUES ('e-rival', 'T', 'p-rival');");
}

// Deletes the marks and assessments and inserts the same three of each again, so a case may change
// or remove them freely. Rows of other tables are left as the previous case left them.
void TestBackendDomains::init()
{
    m_server->sql(kSheets);
}

// The same steps run for each actor; only whether the delete in the open sheet succeeds differs,
// and the second column says so.
void TestBackendDomains::aMarkStaysInItsSheet_data()
{
    QTest::addColumn<QString>("actor");
    QTest::addColumn<bool>("marks"); // one of the sheet's markers, or a leader
    // "colleague" teaches the same subject to the same class but from the other sheet, which shows
    // that the right belongs to the sheet and not to the subject. "rival" leads a school, only not
    // this one.
    for (const char* actor : {"secretary", "accountant", "counsellor", "colleague", "rival"})
        QTest::newRow(actor) << QString::fromLatin1(actor) << false;
    QTest::newRow("the sheet's teacher") << u"teacher"_s << true;
    QTest::newRow("principal") << u"principal"_s << true;
}

// Clearing a mark's assessment and then deleting it, in the sheet or after entry closed: the first step is
// refused to everybody (a mark names an assessment), the delete to all but the sheet's markers and leaders, and
// to them too once entry has closed.
void TestBackendDomains::aMarkStaysInItsSheet()
{
    QFETCH(QString, actor);
    QFETCH(bool, marks);
    const std::string who = actor.toStdString();
    // Another school's caller matches no row: its writes change nothing without being refused.
    const bool outsider = who == "rival";
    // The two marks are in the teacher's own offering and differ in their sequence: entry for
    // 'q-closed' ended on 2020-02-07, while 'q-open' has no window that closes it.
    for (const char* mark : {"m-own", "m-closed"}) {
        const Reply wipe = rest(who, "PATCH", std::string("mark?id=eq.") + mark, R"({"assessment_id":null})");
        QVERIFY2(wipe.status >= 400 || outsider, wipe.body.c_str());
        // The same clearing by the other way in. The body also carries a score of 1, so if any
        // part of the merge got through, the comparison below would show 1 in place of 12 or 14.
        const Reply upsert = rest(who, "POST", "mark",
            std::string(R"({"id":")") + mark + R"(","school_id":"S","assessment_id":null,"student_id":"s1","score":1})",
            kMerge);
        QVERIFY2(upsert.status >= 400 || outsider, upsert.body.c_str());
    }
    // Read back as the operator, because a status alone proves nothing for the rival, whose writes
    // may be answered as successes. The scores 14, 13 and 12 are those of the fixture.
    QCOMPARE(stored("mark?select=id,assessment_id,score&order=id"),
        rows(R"([{"id":"m-closed","assessment_id":"a-closed","score":14},)"
             R"({"id":"m-colleague","assessment_id":"a-colleague","score":13},)"
             R"({"id":"m-own","assessment_id":"a-own","score":12}])"));
    // The closed mark goes first and must be refused to the teacher and the principal as well, who
    // then succeed on the open one. That pairing shows it is the closed entry that stops them and
    // not a missing right.
    const Reply closed = rest(who, "DELETE", "mark?id=eq.m-closed");
    QVERIFY2(closed.status >= 400 || outsider, closed.body.c_str());
    const Reply open = rest(who, "DELETE", "mark?id=eq.m-own");
    QVERIFY2(marks ? open.status == 204 : open.status >= 400 || outsider, open.body.c_str());
    // 'm-closed' and 'm-colleague' remain whoever the caller is; only 'm-own' depends on the
    // actor. A delete that reached further than its filter would show up here.
    QCOMPARE(stored("mark?select=id&order=id"),
        rows(marks ? R"([{"id":"m-closed"},{"id":"m-colleague"}])"
                   : R"([{"id":"m-closed"},{"id":"m-colleague"},{"id":"m-own"}])"));
}

// Each row gives a caller, the assessment to change, the change itself and the status expected of
// a PATCH. In the refused rows the sheets must also stay as they were.
void TestBackendDomains::assessmentsMoveByALeadersHand_data()
{
    QTest::addColumn<QString>("actor");
    QTest::addColumn<QString>("assessment");
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("status");
    const auto row = [](const char* name, const char* actor, const char* assessment, const char* change, int status) {
        QTest::newRow(name) << QString::fromLatin1(actor) << QString::fromLatin1(assessment)
                            << QString::fromLatin1(change) << status;
    };
    // clang-format off
    row("teacher takes a colleague's test", "teacher", "a-colleague", R"({"subject_offering_id":"o-own"})", 403);
    // The teacher owns this sheet and both sequences are open, so what is missing is the leader's
    // role alone. The principal makes the same change below and gets 204.
    row("teacher moves a test to another sequence", "teacher", "a-own", R"({"sequence_id":"q-open2"})", 403);
    row("teacher opens a closed test", "teacher", "a-closed", R"({"sequence_id":"q-open"})", 403);
    // Taking an assessment out of its sequence counts as a move too; otherwise it would be a way
    // round the rule on sequences.
    row("teacher moves a test to no sequence", "teacher", "a-own", R"({"sequence_id":null})", 403);
    row("secretary moves a test", "secretary", "a-own", R"({"sequence_id":"q-open2"})", 403);
    // The colleague owns the test and tries to give it away. Together with the first row this
    // covers both directions: a teacher may neither take a sheet's test nor hand one over.
    row("colleague moves a test away", "colleague", "a-colleague", R"({"subject_offering_id":"o-own"})", 403);
    // A leader is held to the entry dates as well, and at both ends of the move: here the sequence
    // being left is closed, in the next row the one being entered is.
    row("principal opens a closed test", "principal", "a-closed", R"({"sequence_id":"q-open"})", 403);
    row("principal closes an open test", "principal", "a-own", R"({"sequence_id":"q-closed"})", 403);
    row("principal moves an open test", "principal", "a-own", R"({"sequence_id":"q-open2"})", 204);
    row("principal gives a test to a colleague", "principal", "a-own", R"({"subject_offering_id":"o-colleague"})", 204);
    // The body names 'q-open', where the test already is. Naming a column without changing its
    // value is no move, so the teacher's rename passes. A check that looked only at which columns
    // are sent would refuse it.
    row("teacher renames a test", "teacher", "a-own", R"({"name":"Quiz","sequence_id":"q-open"})", 204);
    // clang-format on
}

// Tries the change twice from the same starting sheets, as a PATCH of the changed columns and as
// an upsert of the whole row, so that the rule cannot hold on one path and be missed on the other.
void TestBackendDomains::assessmentsMoveByALeadersHand()
{
    QFETCH(QString, actor);
    QFETCH(QString, assessment);
    QFETCH(QString, change);
    QFETCH(int, status);
    // Also serves the second attempt below, since resetting the sheets brings back the same rows
    // that were read here.
    const QJsonArray before = stored("assessment?select=id,subject_offering_id,sequence_id&order=id");
    const Reply patch
        = rest(actor.toStdString(), "PATCH", "assessment?id=eq." + assessment.toStdString(), change.toStdString());
    QVERIFY2(patch.status == status, patch.body.c_str());
    if (status != 204)
        QCOMPARE(stored("assessment?select=id,subject_offering_id,sequence_id&order=id"), before);
    // The same change sent as a device sends it, the whole row merged.
    m_server->sql(kSheets);
    // The row is read after the reset, so an accepted PATCH does not leave its change in it.
    // Sending it whole means the offering and the sequence are in the body even for a mere rename,
    // and the server has to compare them with what is stored.
    QJsonObject row = stored("assessment?select=id,school_id,subject_offering_id,sequence_id,kind,max_score&id=eq."
        + assessment.toStdString())
                          .at(0)
                          .toObject();
    const QJsonObject changed = QJsonDocument::fromJson(change.toUtf8()).object();
    // Lays the change over the stored row: for the rename, the name is added and 'q-open' is
    // written over 'q-open', so the merged row moves nothing.
    for (auto it = changed.begin(); it != changed.end(); ++it)
        row.insert(it.key(), it.value());
    const Reply upsert = rest(actor.toStdString(), "POST", "assessment",
        QJsonDocument(row).toJson(QJsonDocument::Compact).toStdString(), kMerge);
    // A merge that is allowed answers 200 with 204 expected of the PATCH; a refusal has the same
    // status on both paths.
    QVERIFY2(status == 204 ? upsert.status == 200 : upsert.status == status, upsert.body.c_str());
    if (status != 204)
        QCOMPARE(stored("assessment?select=id,subject_offering_id,sequence_id&order=id"), before);
}

// Values that cannot be read as their column's type are expected to give 22P02, values that can be
// read but break a rule 23514, and a mark without an assessment 23502. The distinction matters to
// a caller that reacts to the code, so a new row needs the right one.
void TestBackendDomains::valuesStayInTheirDomain_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("column"); // the column that holds the bad value, written alone over a good row
    // The last argument names the column for the separate update step. Left out, it stays empty
    // and the value is tried only by insert and upsert.
    const auto row
        = [](const char* name, const char* table, const QString& body, const char* code, const char* column = "") {
              QTest::newRow(name) << QString::fromLatin1(table) << body << QString::fromLatin1(code)
                                  << QString::fromLatin1(column);
          };
    // The amount is put into the JSON as it stands, which lets a row send a number, null or, with
    // its own quotes, a string. The second argument adds further members and so has to begin with
    // a comma.
    const auto payment = [](const QString& amount, const QString& more = {}) {
        return uR"({"id":"new","school_id":"S","student_id":"s1","amount":%1,"method":"cash"%2})"_s.arg(amount, more);
    };
    // The amount is fixed at 500 so that one other column can be tested against it. Rows about the
    // amount itself pass a harmless waiver of 0 and then replace the text of the amount.
    const auto charge = [](const QString& column, const QString& value) {
        return uR"({"id":"new","school_id":"S","student_id":"s1","fee_structure_id":"f1","academic_year_id":"y1",)"
               uR"("amount":500,"%1":%2})"_s.arg(column, value);
    };
    const auto mark = [](const QString& score, const QString& student = u"s1"_s) {
        return uR"({"id":"new","school_id":"S","assessment_id":"a-own","student_id":"%1","score":%2})"_s.arg(
            student, score);
    };
    // The date and the status are already in the text, so the value under test comes second under
    // the same name, and the refusal expected relies on that second one being taken. The
    // underscore is there because "register" is a C++ keyword.
    const auto register_ = [](const QString& column, const QString& value) {
        return uR"({"id":"new","school_id":"S","student_id":"s1","sub_class_id":"C1","on_date":"2026-02-02",)"
               uR"("status":"present","%1":%2})"_s.arg(column, value);
    };
    const auto slot = [](const QString& day, const QString& period) {
        return uR"({"id":"new","school_id":"S","sub_class_id":"C1","day_of_week":%1,"period":%2})"_s.arg(day, period);
    };
    const auto exemption = [](const QString& reason) {
        return uR"({"id":"new","school_id":"S","student_id":"s1","academic_year_id":"y1","reason":%1})"_s.arg(reason);
    };
    // clang-format off
    row("payment of 1e308", "payment", payment(u"1e308"_s), "23514", "amount");
    // 2^63 is 9223372036854775808, one more than a signed 64-bit integer can hold, so this checks
    // that a huge amount is refused and does not wrap round to a negative one.
    row("payment of 2^63", "payment", payment(u"9223372036854775808"_s), "23514", "amount");
    // A thousandth is above zero, so the rule against zero does not catch it; amounts with two
    // decimals, such as 400.50, are accepted further down.
    row("payment of a thousandth", "payment", payment(u"0.001"_s), "23514", "amount");
    row("payment of zero", "payment", payment(u"0"_s), "23514", "amount");
    row("negative payment", "payment", payment(u"-5"_s), "23514", "amount");
    // Sent as a string, since JSON has no hexadecimal numbers. Amounts may come as strings
    // ("500.00" passes below), but this one must not be read as 16 or as 0.
    row("payment in hexadecimal", "payment", payment(u"\"0x10\""_s), "22P02", "amount");
    row("payment by bitcoin", "payment", uR"({"id":"new","school_id":"S","student_id":"s1","amount":10,"method":"bitcoin"})"_s, "22P02", "method");
    row("payment paid yesterday", "payment", payment(u"10"_s, uR"(,"paid_on":"yesterday")"_s), "22P02", "paid_on");
    // The text has the right shape but February has no such day, so checking the pattern alone
    // would let it in.
    row("payment paid on 30 February", "payment", payment(u"10"_s, uR"(,"paid_on":"2026-02-30")"_s), "22P02", "paid_on");
    row("payment without an amount", "payment", payment(u"null"_s), "23514", "amount");
    row("charge of zero", "student_fee_charge", charge(u"waived_amount"_s, u"0"_s).replace(u"\"amount\":500"_s, u"\"amount\":0"_s), "23514", "amount");
    row("negative charge", "student_fee_charge", charge(u"waived_amount"_s, u"0"_s).replace(u"\"amount\":500"_s, u"\"amount\":-500"_s), "23514", "amount");
    // 600 waived of 500 is refused. In the update step the same 600 is written over the charge
    // 'ch' of 100, so it is too much there as well.
    row("charge waiving more than it is", "student_fee_charge", charge(u"waived_amount"_s, u"600"_s), "23514", "waived_amount");
    row("charge due on 30 February", "student_fee_charge", charge(u"due_on"_s, u"\"2026-02-30\""_s), "22P02", "due_on");
    row("fee of 1e308", "fee_structure", uR"({"id":"new","school_id":"S","name":"Big","amount":1e308})"_s, "23514");
    row("fee of zero", "fee_structure", uR"({"id":"new","school_id":"S","name":"Free","amount":0})"_s, "23514");
    // The payment is 100 and the charge 1000, so 150 breaks only the payment's limit. The next row
    // turns this round, with a payment of 1000 and a charge of 100, so each limit is tested
    // without the other.
    row("allocation beyond its payment", "payment_allocation", uR"({"id":"new","school_id":"S","payment_id":"pay","charge_id":"ch-big","amount":150})"_s, "23514");
    row("allocation beyond its charge", "payment_allocation", uR"({"id":"new","school_id":"S","payment_id":"pay-big","charge_id":"ch","amount":150})"_s, "23514");
    row("allocation of a thousandth", "payment_allocation", uR"({"id":"new","school_id":"S","payment_id":"pay","charge_id":"ch","amount":0.001})"_s, "23514");
    row("mark below zero", "mark", mark(u"-1"_s), "23514", "score");
    // The limit is the assessment's own: 'a-own' has a maximum of 20, so 21 is the first whole
    // mark beyond it.
    row("mark above the maximum", "mark", mark(u"21"_s), "23514", "score");
    row("mark of 1e308", "mark", mark(u"1e308"_s), "23514", "score");
    // 's2' is in class C2, while 'a-own' belongs to an offering for C1. The score of 12 is good,
    // so the pupil is the only reason to refuse.
    row("mark of a pupil of another class", "mark", mark(u"12"_s, u"s2"_s), "23514", "student_id");
    // Here the column is absent, in the next row it is null, and both must be refused alike. An
    // absent column cannot be written alone, so this row has no update step.
    row("mark of no assessment", "mark", uR"({"id":"new","school_id":"S","student_id":"s1","score":12})"_s, "23502");
    row("mark of a null assessment", "mark", uR"({"id":"new","school_id":"S","assessment_id":null,"student_id":"s1","score":12})"_s, "23502", "assessment_id");
    row("average of 1e308", "report_card", uR"({"id":"new","school_id":"S","student_id":"s2","status":"issued","general_average":1e308})"_s, "23514", "general_average");
    row("average above the scale", "report_card", uR"({"id":"new","school_id":"S","student_id":"s2","status":"issued","general_average":20.5})"_s, "23514", "general_average");
    row("card filed in another school", "report_card", uR"({"id":"new","school_id":"S","student_id":"s2","status":"issued","pdf_path":"T/t1/card.pdf"})"_s, "23514", "pdf_path");
    // No column is named because the update step would write over 'rc1', which is the card of
    // 's1', and for that card this path is a good one.
    row("card filed with another pupil", "report_card", uR"({"id":"new","school_id":"S","student_id":"s2","status":"issued","pdf_path":"S/s1/card.pdf"})"_s, "23514");
    // The path begins with the right folder, but its two steps up lead to T/t1/x.pdf, so comparing
    // the beginning alone would accept it.
    row("card filed above its folder", "report_card", uR"({"id":"new","school_id":"S","student_id":"s2","status":"issued","pdf_path":"S/s2/../../T/t1/x.pdf"})"_s, "23514");
    row("register on the moon", "attendance_record", register_(u"status"_s, u"\"on_the_moon\""_s), "22P02");
    row("register on 30 February", "attendance_record", register_(u"on_date"_s, u"\"2026-02-30\""_s), "22P02");
    row("lesson on day 99", "timetable_slot", slot(u"99"_s, u"1"_s), "23514");
    row("lesson in period -1", "timetable_slot", slot(u"1"_s, u"-1"_s), "23514");
    row("lesson on day 0", "timetable_slot", slot(u"0"_s, u"1"_s), "23514");
    // These characters are not the ASCII space, so trimming only that one would leave a reason
    // that looks blank but counts as text.
    row("reason of no-break spaces", "student_fee_exemption", exemption(u"\"\u00a0\u00a0\""_s), "23514");
    row("reason of ideographic spaces", "student_fee_exemption", exemption(u"\"\u3000\u3000\""_s), "23514");
    // The doubled backslash leaves a JSON escape in the body, so the server meets the half pair
    // when it decodes the string. The NUL in the next row is sent the same way.
    row("reason with a lone surrogate", "student_fee_exemption", exemption(u"\"ok \\ud800\""_s), "22P02");
    row("reason with a NUL", "student_fee_exemption", exemption(u"\"ok\\u0000cut\""_s), "22P05");
    row("no reason", "student_fee_exemption", exemption(u"null"_s), "23514");
    row("register marked sideways", "class_attendance_record", uR"({"id":"new","school_id":"S","student_id":"s1","sub_class_id":"C1","subject_id":"sub","teacher_person_id":"p-teacher","on_date":"2026-02-02","day_of_week":1,"period":3,"status":"absent","marking_mode":"sideways"})"_s, "22P02");
    row("test of negative weight", "assessment", uR"({"id":"new","school_id":"S","subject_offering_id":"o-own","sequence_id":"q-open","kind":"test","max_score":20,"weight":-1})"_s, "23514");
    row("test of weight 1e308", "assessment", uR"({"id":"new","school_id":"S","subject_offering_id":"o-own","sequence_id":"q-open","kind":"test","max_score":20,"weight":1e308})"_s, "23514");
    row("sequence of weight zero", "sequence", uR"({"id":"new","school_id":"S","name":"Three","weight":0})"_s, "23514");
    row("payslip of 1e308", "payslip", uR"({"id":"new","school_id":"S","person_id":"p-teacher","gross":1e308,"deductions":0,"net":1e308})"_s, "23514");
    // The net is 105, which is 100 less -5, so the sum is right and the negative deduction is what
    // gets refused.
    row("payslip of negative deductions", "payslip", uR"({"id":"new","school_id":"S","person_id":"p-teacher","gross":100,"deductions":-5,"net":105})"_s, "23514");
    row("payslip of a thousandth", "payslip", uR"({"id":"new","school_id":"S","person_id":"p-teacher","gross":100,"deductions":0,"net":100.001})"_s, "23514");
    // clang-format on
}

// Every value of the list is refused with its code, by an insert, an upsert and an update alike, and nothing is
// stored.
void TestBackendDomains::valuesStayInTheirDomain()
{
    QFETCH(QString, table);
    QFETCH(QString, body);
    QFETCH(QString, code);
    QFETCH(QString, column);
    // Allocations are deleted before the payments and charges they name. The rows put in are the
    // ones the allocation cases point at and the update step writes over: 'ch' and 'pay' of 100,
    // 'ch-big' and 'pay-big' of 1000.
    m_server->sql("DELETE FROM payment_allocation; DELETE FROM payment; DELETE FROM student_fee_charge;"
                  "INSERT INTO student_fee_charge (id, school_id, student_id, fee_structure_id, academic_year_id, "
                  "amount) VALUES ('ch', 'S', 's1', 'f1', 'y0', 100), ('ch-big', 'S', 's1', 'f1', 'y1', 1000);"
                  "INSERT INTO payment (id, school_id, student_id, amount, method) VALUES ('pay', 'S', 's1', 100, "
                  "'cash'), ('pay-big', 'S', 's1', 1000, 'cash');");
    // The writer must have the right to write the table; otherwise the refusal would be about
    // rights and its code would say nothing of the value.
    const std::string name = table.toStdString();
    // One who may write the table: the sheet's teacher, the discipline master, or else the principal.
    const std::string writer = name == "mark" || name == "class_attendance_record" ? "teacher"
        : name == "attendance_record"                                              ? "discipline"
                                                                                   : "principal";
    const QJsonArray before = stored(name + "?select=*&order=id");
    // Both rounds send the same id. The first must store nothing, so the upsert also meets an id
    // that is free and is judged as a new row.
    for (const bool upsert : {false, true}) {
        const Reply reply = rest(writer, "POST", name, body.toStdString(), upsert ? kMerge : httplib::Headers {});
        QVERIFY2(reply.status == 400 && codeOf(reply) == code, reply.body.c_str());
    }
    QCOMPARE(stored(name + "?select=*&order=id"), before);
    // The bad value written alone over a good row.
    const std::map<std::string, std::string> good
        = {{"payment", "pay"}, {"student_fee_charge", "ch"}, {"mark", "m-own"}, {"report_card", "rc1"}};
    // The update step needs both a column named by the data row and a good stored row of that
    // table; without either, the case ends after the insert and the upsert.
    if (column.isEmpty() || !good.count(name))
        return;
    const QJsonObject bad = QJsonDocument::fromJson(body.toUtf8()).object();
    // Only the one column is sent, so a rule that spans columns has to take the rest from the
    // stored row: a score of 21 is measured against the assessment that 'm-own' already has.
    const std::string change
        = QJsonDocument(QJsonObject {{column, bad.value(column)}}).toJson(QJsonDocument::Compact).toStdString();
    const QJsonArray kept = stored(name + "?select=*&order=id");
    const Reply patch = rest(writer, "PATCH", name + "?id=eq." + good.at(name), change);
    QVERIFY2(patch.status == 400 && codeOf(patch) == code, (change + ": " + patch.body).c_str());
    QCOMPARE(stored(name + "?select=*&order=id"), kept);
}

// The values the app writes pass: register rows as the lesson register writes them, a charge waiving nothing,
// payments recorded by hand and allocated, a card filed where the app files it, times as SQLite words them.
void TestBackendDomains::valuesTheAppWritesAreAccepted()
{
    m_server->sql("DELETE FROM payment_allocation; DELETE FROM payment; DELETE FROM student_fee_charge;");
    // The order counts: the allocation names the charge and the payment stored just before it, and
    // its 400.50 fits within both the payment of 400.50 and the charge of 500.00.
    const std::vector<std::pair<std::string, std::string>> writes = {
        {"student_fee_charge",
            R"({"id":"ok-ch","school_id":"S","student_id":"s1","fee_structure_id":"f1","academic_year_id":"y1",)"
            R"("amount":"500.00","waived_amount":"0.00","due_on":"2024-10-01","version":0})"},
        {"payment",
            R"({"id":"ok-pay","school_id":"S","student_id":"s1","amount":"400.50","method":"mobile",)"
            R"("reference":"TX-1","recorded_by":"p-principal","paid_on":"2024-10-02","source":"manual","version":0})"},
        {"payment_allocation",
            R"({"id":"ok-al","school_id":"S","payment_id":"ok-pay","charge_id":"ok-ch","amount":"400.50"})"},
        {"student_fee_exemption",
            R"({"id":"ok-ex","school_id":"S","student_id":"s1","academic_year_id":"y1","reason":"Bursary",)"
            R"("granted_by":"p-principal","granted_at":"2024-10-02 08:15:00"})"},
        {"class_attendance_record",
            R"({"id":"ok-cr","school_id":"S","student_id":"s1","sub_class_id":"C1","subject_id":"sub",)"
            R"("teacher_person_id":"p-teacher","on_date":"2026-02-02","day_of_week":1,"period":3,"is_extra":0,)"
            R"("status":"absent","marking_mode":"absentees","taken_at":"2026-02-02T09:10:11.123",)"
            R"("recorded_by":"p-teacher","version":0})"},
        {"mark", R"({"id":"ok-m","school_id":"S","assessment_id":"a-own","student_id":"s1","score":19.75})"},
    };
    for (const auto& [table, body] : writes) {
        const std::string writer = table == "mark" || table == "class_attendance_record" ? "teacher" : "principal";
        const Reply reply = rest(writer, "POST", table, body, kMerge);
        // 201 means the row was added under a new id, so a merge into some row left from before
        // would not pass for it.
        QVERIFY2(reply.status == 201, (table + ": " + reply.body).c_str());
    }
    QCOMPARE(rest("principal", "PATCH", "report_card?id=eq.rc1", R"({"pdf_path":"S/s1/y1-term.pdf"})").status, 204);
    // Has to follow the loop, which stores the exemption it revokes. The time has a space between
    // date and hour, where the register row above used a "T"; both forms must pass.
    QCOMPARE(rest("principal", "PATCH", "student_fee_exemption?id=eq.ok-ex",
                 R"({"revoked_at":"2024-11-02 08:15:00","revoked_reason":"Ended","revoked_by":"p-principal"})")
                 .status,
        204);
}

// The demonstration school (what `--init-demo` stores and the app then edits) holds only values of their domains.
void TestBackendDomains::theDemoSchoolsValuesAreInTheirDomains()
{
    // A small school keeps the run short: the loops below look at each value of each row of each
    // generated table.
    quillora::demo::SchoolSize size;
    size.pupils = 40;
    size.classes = 2;
    size.attendanceDays = 2;
    const quillora::demo::DemoSchool school = quillora::demo::generateSchool(size);
    int checked = 0;
    for (const auto& table : school.tables) {
        for (const auto& row : table.rows) {
            for (int i = 0; i < table.columns.size(); ++i) {
                const QVariant& value = row.at(i);
                SqlValue stored;
                // Numbers are handed over as numbers, because the same digits as text could be
                // judged differently. What is neither a number nor null goes as its text, and a
                // null leaves the value as it was constructed.
                if (value.typeId() == QMetaType::Double)
                    stored = value.toDouble();
                else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
                    stored = std::int64_t(value.toLongLong());
                else if (!value.isNull())
                    stored = value.toString().toStdString();
                // Asks the rules directly, without the server, and gives them one value at a time,
                // so rules that need a second column or another row, such as a waiver against its
                // charge, are not tried here.
                const auto refusal
                    = column_domains::refusedValue(table.name.toStdString(), table.columns.at(i).toStdString(), stored);
                // The refusal is tested again inside the message because the message can be built
                // even when the check passes, and an empty refusal has nothing to read.
                QVERIFY2(!refusal,
                    qPrintable(table.name + u'.' + table.columns.at(i) + u": "_s + value.toString() + u" - "_s
                        + QString::fromStdString(refusal ? refusal->message : std::string())));
                ++checked;
            }
        }
    }
    // Without this, a generator that returned no rows would pass without a single value having
    // been looked at.
    QVERIFY(checked > 0);
}

// Kept copies written before the rules (a mark above its maximum, a fee of 1e308, a lesson on day 99) stay in the bin;
// a good copy beside them comes back.
void TestBackendDomains::theBinRestoresOnlyRowsOfTheirDomains()
{
    // Writes the kept copies straight into the bin, since the server would refuse such rows on
    // their way in. 'x-mark' has 25 where 'a-own' allows 20, and 'x-good' has 3 in the same sheet,
    // so the two marks differ in their score being in range.
    m_server->sql(
        "DELETE FROM deleted_record; DELETE FROM mark WHERE id IN ('x-good', 'x-mark');"
        "INSERT INTO deleted_record (id, batch_id, school_id, table_name, row_id, row_data, deleted_at) VALUES "
        "('k1', 1, 'S', 'mark', 'x-mark', '{\"id\":\"x-mark\",\"school_id\":\"S\",\"assessment_id\":\"a-own\","
        "\"student_id\":\"s1\",\"score\":25}', '2026-01-01T00:00:00+00:00'),"
        "('k2', 1, 'S', 'fee_structure', 'x-fee', '{\"id\":\"x-fee\",\"school_id\":\"S\",\"name\":\"Big\","
        "\"amount\":1e308}', '2026-01-01T00:00:00+00:00'),"
        "('k3', 1, 'S', 'timetable_slot', 'x-slot', '{\"id\":\"x-slot\",\"school_id\":\"S\","
        "\"sub_class_id\":\"C1\",\"day_of_week\":99,\"period\":1}', '2026-01-01T00:00:00+00:00'),"
        "('k4', 1, 'S', 'mark', 'x-good', '{\"id\":\"x-good\",\"school_id\":\"S\",\"assessment_id\":"
        "\"a-own\",\"student_id\":\"s1\",\"score\":3}', '2026-01-01T00:00:00+00:00')");
    const Reply answer = m_server->send(
        "POST", "/rest/v1/rpc/restore_deleted", R"({"p_ids":["k1","k2","k3","k4"]})", m_tokens.at("principal"));
    // The request as a whole succeeds although three of its four rows do not; the counts in the
    // body tell the caller, and one bad copy must not hold back the good one.
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.object().value(u"restored"_s).toInt(), 1);
    QCOMPARE(answer.object().value(u"failed"_s).toInt(), 3);
    // The counts could be right with the wrong row restored, so the tables themselves are read: of
    // the two marks only 'x-good' is back.
    QCOMPARE(stored("mark?select=id&id=in.(x-mark,x-good)"), rows(R"([{"id":"x-good"}])"));
    QCOMPARE(stored("fee_structure?select=id&id=eq.x-fee"), rows("[]"));
    QCOMPARE(stored("timetable_slot?select=id&id=eq.x-slot"), rows("[]"));
}

// A charge stored as 1e308 before amounts had a domain is a charge larger than any payment, not one of 1.03: an
// online payment of 50,100 settles the older 50,000 and puts the 100 left on it.
void TestBackendDomains::theLedgerReadsStoredAmountsAsNumbers()
{
    // The older charge belongs to the year that starts in 2023 and the huge one to the year that
    // starts in 2024, so the order of settling can be told from the amounts. The huge one is put
    // in by SQL because the server refuses such a charge.
    m_server->sql("DELETE FROM payment_allocation; DELETE FROM payment; DELETE FROM student_fee_charge;"
                  "INSERT INTO student_fee_charge (id, school_id, student_id, fee_structure_id, academic_year_id, "
                  "amount) VALUES ('c-old', 'S', 's1', 'f1', 'y0', 50000), ('c-huge', 'S', 's1', 'f1', 'y1', 1e308);");
    m_server->backend().payments().setSchedule({"succeeded"});
    const Reply started = m_server->send("POST", "/payments/initiate",
        R"({"student_id":"s1","amount":"50100","payer_msisdn":"+237 677 000 111","description":"Fees"})",
        m_tokens.at("accountant"));
    QVERIFY2(started.status == 201, started.body.c_str());
    const std::string intent = started.object().value(u"intent_id"_s).toString().toStdString();
    // Confirms that the payment went through before its allocations are compared; otherwise a
    // payment that never succeeded would look like a fault in how it was divided.
    QCOMPARE(m_server->send("GET", "/payments/intent/" + intent, {}, m_tokens.at("accountant"))
                 .object()
                 .value(u"status"_s)
                 .toString(),
        u"succeeded"_s);
    // The rows come by charge id, so 'c-huge' is listed first although 'c-old' is settled first:
    // 50,100 less 50,000 leaves 100.
    QCOMPARE(stored("payment_allocation?select=charge_id,amount&order=charge_id"),
        rows(R"([{"charge_id":"c-huge","amount":100},{"charge_id":"c-old","amount":50000}])"));
}

// An upsert over another school's id is answered as the insert of a new id is, and that row stays as it was.
void TestBackendDomains::anUpsertTellsNothingOfHiddenIds()
{
    // The body names the rival's own school, so the row is one the rival may add; whether its id
    // is already taken in another school is the only thing that varies between the two calls.
    const auto upsert = [&](const std::string& id) {
        return rest("rival", "POST", "student",
            R"({"id":")" + id + R"(","school_id":"T","first_name":"Eve","last_name":"Probe"})", kMerge);
    };
    const Reply hidden = upsert("s1");
    const Reply fresh = upsert("a-new-id");
    // The body is compared as well as the status: a different message, or an answer that repeated
    // the id, would already set the two apart.
    QCOMPARE(hidden.status, fresh.status);
    QCOMPARE(hidden.body, fresh.body);
    // Read as the operator, who sees school S. The pupil has neither been renamed to "Probe" nor
    // moved to school T.
    QCOMPARE(stored("student?select=school_id,last_name&id=eq.s1"), rows(R"([{"school_id":"S","last_name":"Obi"}])"));
}

// The tests need only an event loop, so they run without a display.
QTEST_GUILESS_MAIN(TestBackendDomains)
#include "test_backend_domains.moc"
