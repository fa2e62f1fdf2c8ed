// Who writes and who reads a school's fees: its finance roles write them, a teacher, a parent or a pupil never;
// a charge names only pupils of its writer's school; a charge sent again never overwrites what the school changed
// meanwhile; a parent reads, by REST and after a sync, the charges of their own children only; payments and
// allocations are of something, allocations pay the paying pupil's charges, a lifted hold has a reason, each names
// the caller as who acted, and audit entries are the caller's and are never changed.
#include "support/backend_fixture.h"

#include <QJsonArray>
#include <QTest>

using namespace quillora::backend;
using namespace quillora::backend::testing;
using namespace Qt::StringLiterals;

namespace {

// Both the status and the code must match: 42501 is PostgreSQL's SQLSTATE for insufficient
// privilege, so a 403 that carries another code does not count as a refusal by the access rules.
bool refused(const Reply& reply)
{
    return reply.status == 403 && reply.object().value(QLatin1String("code")).toString() == u"42501";
}

// This PostgREST header turns a POST into an upsert: a row whose key already exists is merged
// instead of failing as a duplicate.
const httplib::Headers kUpsert {{"Prefer", "resolution=merge-duplicates"}};

} // namespace

// The slots share one server and one set of rows, and Qt Test runs them in the order declared, so
// what one stores the next ones still find. The charge c-t, for instance, is stored by
// chargesNameOnlyPupilsOfTheirSchool and looked for by financeRolesReceiveTheSchoolsFees. Keep
// that order, and give new rows ids that no other slot uses.
class TestBackendFees : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void onlyFinanceRolesWriteFees_data();
    void onlyFinanceRolesWriteFees();
    void chargesNameOnlyPupilsOfTheirSchool();
    void aChargeSentAgainKeepsItsChanges();
    void familiesReadTheirOwnChargesOnly();
    void financeRolesReceiveTheSchoolsFees();
    void feeRecordsHoldWhatTheyClaim_data();
    void feeRecordsHoldWhatTheyClaim();
    void auditEntriesAreTheCallersAndStay();

private:
    // Sends one request as the named actor. The path starts at the table name, without a slash,
    // and carries its query already written out. An actor that initTestCase did not sign up makes
    // at() throw.
    Reply rest(const std::string& method, const std::string& path, const std::string& body, const std::string& actor,
        const httplib::Headers& headers = {})
    {
        return m_server->send(method, "/rest/v1/" + path, body, m_tokens.at(actor), headers);
    }

    std::unique_ptr<BackendFixture> m_server;
    std::map<std::string, std::string> m_tokens; // actor → token
    std::map<std::string, std::string> m_uids; // actor → account id
};

// Builds two schools. S has a principal, an accountant, a teacher and a parent; T has only the
// rival, who is a principal too, so what the rival is refused in S is down to the school and not
// the role.
void TestBackendFees::initTestCase()
{
    m_server = std::make_unique<BackendFixture>();
    std::string sql = "INSERT INTO school (id, name, verification_status) VALUES ('S', 'Hill', 'verified'), "
                      "('T', 'Other', 'verified');";
    for (const char* actor : {"principal", "accountant", "teacher", "parent", "rival"}) {
        const QJsonObject session = m_server->signUp(std::string(actor) + "@fees.test");
        m_tokens[actor] = BackendFixture::token(session);
        m_uids[actor] = BackendFixture::uid(session);
        // The person row ties the account to the school's data: auth_user_id holds the account id,
        // and the roles below name the person as p-<actor>.
        sql += "INSERT INTO person (id, auth_user_id, full_name) VALUES ('p-" + std::string(actor) + "', '"
            + BackendFixture::uid(session) + "', '" + actor + "');";
    }
    // The parent is linked to the pupil own and not to other, and each of the two has one charge
    // of 500. The family tests rest on that difference.
    m_server->sql(sql
        + "INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES"
          " ('r1', 'S', 'p-principal', 'principal', 1), ('r2', 'S', 'p-accountant', 'accountant', 1),"
          " ('r3', 'S', 'p-teacher', 'teacher', 1), ('r4', 'S', 'p-parent', 'parent', 1),"
          " ('r5', 'T', 'p-rival', 'principal', 1);"
          "INSERT INTO staff_employment (id, school_id, person_id) VALUES ('e1', 'S', 'p-principal'),"
          " ('e2', 'S', 'p-accountant'), ('e3', 'S', 'p-teacher'), ('e5', 'T', 'p-rival');"
          "INSERT INTO student (id, school_id, first_name, last_name) VALUES ('own', 'S', 'Ada', 'Obi'),"
          " ('other', 'S', 'Ben', 'Eze'), ('t-pupil', 'T', 'Cy', 'Ndi');"
          "INSERT INTO guardian_link (id, school_id, guardian_person_id, student_id) VALUES"
          " ('g1', 'S', 'p-parent', 'own');"
          "INSERT INTO academic_year (id, school_id, label) VALUES ('y1', 'S', '2024/25');"
          "INSERT INTO sub_class (id, school_id, name) VALUES ('c1', 'S', 'Form 1');"
          "INSERT INTO fee_structure (id, school_id, name, amount, is_published) VALUES ('f1', 'S', 'Tuition', 500, 1);"
          "INSERT INTO student_fee_charge (id, school_id, student_id, fee_structure_id, amount) VALUES"
          " ('c-own', 'S', 'own', 'f1', 500), ('c-other', 'S', 'other', 'f1', 500);");
}

void TestBackendFees::onlyFinanceRolesWriteFees_data()
{
    QTest::addColumn<QString>("actor");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("allowed");
    // %1 makes each row's id its own, such as pay-teacher or pay-acc, so the read after the write
    // counts that row alone.
    const QString payment = QStringLiteral(R"({"id":"pay-%1","school_id":"S","student_id":"own","amount":100})");
    const QString exemption = QStringLiteral(
        R"({"id":"ex-%1","school_id":"S","student_id":"own","academic_year_id":"y1","reason":"hardship"})");
    const QString fee = QStringLiteral(R"({"id":"fee-%1","school_id":"S","name":"Books","amount":20})");
    for (const char* actor : {"teacher", "parent"}) {
        const QString who = QString::fromLatin1(actor);
        QTest::addRow("%s: payment", actor) << who << u"payment"_s << payment.arg(who) << false;
        QTest::addRow("%s: exemption", actor) << who << u"student_fee_exemption"_s << exemption.arg(who) << false;
        QTest::addRow("%s: fee", actor) << who << u"fee_structure"_s << fee.arg(who) << false;
    }
    QTest::newRow("accountant: payment") << u"accountant"_s << u"payment"_s << payment.arg(u"acc"_s) << true;
    QTest::newRow("accountant: exemption")
        << u"accountant"_s << u"student_fee_exemption"_s << exemption.arg(u"acc"_s) << true;
    QTest::newRow("principal: fee") << u"principal"_s << u"fee_structure"_s << fee.arg(u"pr"_s) << true;
    // A fee's target classes: its finance roles only.
    const QString target = QStringLiteral(R"({"id":"ft-%1","fee_structure_id":"f1","sub_class_id":"c1"})");
    // A fee target carries no school_id. Its school can be found only through the rows it names,
    // here f1 and c1, both of school S.
    QTest::newRow("teacher: fee target") << u"teacher"_s << u"fee_target"_s << target.arg(u"t"_s) << false;
    QTest::newRow("parent: fee target") << u"parent"_s << u"fee_target"_s << target.arg(u"p"_s) << false;
    // The rival holds a finance role, but in school T, so this row shows that the role counts only
    // for the school that owns the fee.
    QTest::newRow("rival: fee target") << u"rival"_s << u"fee_target"_s << target.arg(u"r"_s) << false;
    QTest::newRow("accountant: fee target") << u"accountant"_s << u"fee_target"_s << target.arg(u"a"_s) << true;
}

void TestBackendFees::onlyFinanceRolesWriteFees()
{
    QFETCH(QString, actor);
    QFETCH(QString, table);
    QFETCH(QString, row);
    QFETCH(bool, allowed);
    const Reply reply = rest("POST", table.toStdString(), row.toStdString(), actor.toStdString(), kUpsert);
    if (allowed)
        QCOMPARE(reply.status, 201);
    else
        QVERIFY2(refused(reply), reply.body.c_str());
    // The id is taken from the row that was sent, so the data table needs no column of its own for
    // it.
    const std::string id = QJsonDocument::fromJson(row.toUtf8()).object().value(u"id"_s).toString().toStdString();
    // The principal reads back, not the actor: someone who may not read the table would get an
    // empty list whether or not the row was stored.
    QCOMPARE(
        rest("GET", table.toStdString() + "?select=id&id=eq." + id, {}, "principal").array().size(), allowed ? 1 : 0);
}

void TestBackendFees::chargesNameOnlyPupilsOfTheirSchool()
{
    // The row claims the rival's own school T but names a pupil of S, so a check of school_id
    // alone would let it through. Any error status will do here.
    const Reply attack = rest("POST", "student_fee_charge",
        R"({"id":"c-attack","school_id":"T","student_id":"own","amount":999})", "rival", kUpsert);
    QVERIFY2(attack.status >= 400, attack.body.c_str());
    QCOMPARE(rest("GET", "student_fee_charge?select=id&student_id=eq.own", {}, "principal").body,
        std::string(R"([{"id":"c-own"}])"));
    // The same caller may charge T's own pupil, which shows that the refusal above was about the
    // pupil and not about the rival's role.
    QCOMPARE(rest("POST", "student_fee_charge", R"({"id":"c-t","school_id":"T","student_id":"t-pupil","amount":50})",
                 "rival", kUpsert)
                 .status,
        201);
}

void TestBackendFees::aChargeSentAgainKeepsItsChanges()
{
    QCOMPARE(rest("PATCH", "student_fee_charge?id=eq.c-other", R"({"waived_amount":200,"due_on":"2025-02-01"})",
                 "accountant")
                 .status,
        204);
    // This is the charge as a device with older data would send it: nothing waived and the first
    // due date, after the school has waived 200 and moved the date.
    const Reply again = rest("POST", "student_fee_charge",
        R"({"id":"c-other","school_id":"S","student_id":"other","fee_structure_id":"f1","amount":500,)"
        R"("waived_amount":0,"due_on":"2025-01-06"})",
        "accountant", kUpsert);
    // The repeat is accepted, not refused, so the sender sees success even though its older values
    // are dropped.
    QVERIFY2(again.status == 201 || again.status == 200, again.body.c_str());
    const QJsonObject kept
        = rest("GET", "student_fee_charge?select=waived_amount,due_on&id=eq.c-other", {}, "principal")
              .array()
              .at(0)
              .toObject();
    // Had the read found no row, at(0) would give an undefined value and this would compare 0 with
    // 200, so a missing charge fails here too.
    QCOMPARE(kept.value(u"waived_amount"_s).toDouble(), 200.0);
    QCOMPARE(kept.value(u"due_on"_s).toString(), u"2025-02-01"_s);
}

void TestBackendFees::familiesReadTheirOwnChargesOnly()
{
    // The request has no filter, so it is the server that narrows the list to the parent's child.
    QCOMPARE(
        rest("GET", "student_fee_charge?select=id&order=id", {}, "parent").body, std::string(R"([{"id":"c-own"}])"));
    // A teacher gets an empty list and not an error, even when asking for the school by name.
    QCOMPARE(rest("GET", "student_fee_charge?select=id&school_id=eq.S", {}, "teacher").body, std::string("[]"));
    QCOMPARE(rest("GET", "fee_target?select=id", {}, "teacher").body, std::string("[]"));
    // Empty buckets mean a device that holds nothing yet, and the limit is far above the number of
    // rows here, so the one reply can be searched for ids as plain text.
    const Reply pull
        = m_server->send("POST", "/sync/v1/pull", R"({"buckets":{},"limit":10000})", m_tokens.at("parent"));
    QCOMPARE(pull.status, 200);
    QVERIFY2(pull.body.find("c-own") != std::string::npos, pull.body.c_str());
    QVERIFY2(pull.body.find("c-other") == std::string::npos, pull.body.c_str());
}

void TestBackendFees::financeRolesReceiveTheSchoolsFees()
{
    const auto pulled = [&](const char* actor) {
        const Reply pull
            = m_server->send("POST", "/sync/v1/pull", R"({"buckets":{},"limit":10000})", m_tokens.at(actor));
        return pull.body;
    };
    for (const char* actor : {"principal", "accountant"}) {
        const std::string body = pulled(actor);
        // The quotes around f1 make the search match the whole id and not two characters inside a
        // longer value.
        QVERIFY2(body.find("c-other") != std::string::npos && body.find("\"f1\"") != std::string::npos, actor);
        // c-t is the charge the rival stored for school T earlier, so it must not reach the staff
        // of S.
        QVERIFY2(body.find("c-t") == std::string::npos, actor);
    }
    const std::string teacher = pulled("teacher");
    // The teacher's pull is searched for the charge by its id and for the fee by its name.
    QVERIFY(teacher.find("c-own") == std::string::npos && teacher.find("Tuition") == std::string::npos);
}

void TestBackendFees::feeRecordsHoldWhatTheyClaim_data()
{
    QTest::addColumn<QString>("actor");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("code"); // empty: stored
    // The second argument is spliced in as raw JSON members: payment("pz", R"("amount":0)") ends
    // in "student_id":"own","amount":0}. That lets a row leave out the amount altogether.
    const auto payment = [](const char* id, const char* extra) {
        return QStringLiteral(R"({"id":"%1","school_id":"S","student_id":"own",%2})")
            .arg(QLatin1String(id), QLatin1String(extra));
    };
    // 23514 is the SQLSTATE of a failed check. The accountant may write payments, so the refusal
    // is about the value and not the caller.
    QTest::newRow("payment of 0.00") << u"accountant"_s << u"payment"_s << payment("pz", R"("amount":0)") << u"23514"_s;
    QTest::newRow("payment below 0") << u"accountant"_s << u"payment"_s << payment("pn", R"("amount":-5)")
                                     << u"23514"_s;
    QTest::newRow("payment without an amount")
        << u"accountant"_s << u"payment"_s << payment("pe", R"("method":"cash")") << u"23514"_s;
    // The amount is valid, so recorded_by is the only thing left to refuse, and the code changes
    // to 42501.
    QTest::newRow("payment recorded by another")
        << u"accountant"_s << u"payment"_s << payment("pr", R"("amount":"12.35","recorded_by":"p-principal")")
        << u"42501"_s;
    // This payment is stored and the allocations below pay from it, so this row must stay ahead of
    // them.
    QTest::newRow("payment recorded by the caller")
        << u"accountant"_s << u"payment"_s << payment("pa", R"("amount":"12.35","recorded_by":"p-accountant")")
        << QString();
    QTest::newRow("allocation of nothing")
        << u"accountant"_s << u"payment_allocation"_s
        << uR"({"id":"a0","school_id":"S","payment_id":"pa","charge_id":"c-own","amount":0})"_s << u"23514"_s;
    // Payment pa was made for the pupil own while c-other belongs to other. Both are in school S,
    // so matching schools is not enough.
    QTest::newRow("allocation to another pupil's charge")
        << u"accountant"_s << u"payment_allocation"_s
        << uR"({"id":"a1","school_id":"S","payment_id":"pa","charge_id":"c-other","amount":5})"_s << u"23514"_s;
    // The rival names their own school T, but the payment and the charge belong to S.
    QTest::newRow("allocation from another school")
        << u"rival"_s << u"payment_allocation"_s
        << uR"({"id":"a2","school_id":"T","payment_id":"pa","charge_id":"c-own","amount":5})"_s << u"42501"_s;
    QTest::newRow("allocation to the pupil's charge")
        << u"accountant"_s << u"payment_allocation"_s
        << uR"({"id":"a3","school_id":"S","payment_id":"pa","charge_id":"c-own","amount":"12.35"})"_s << QString();
    const QString exemption
        = uR"({"id":"%1","school_id":"S","student_id":"own","academic_year_id":"y1","reason":"%2","granted_by":"%3"})"_s;
    // The reason is two spaces, so a blank text counts as no reason.
    QTest::newRow("hold lifted without a reason") << u"principal"_s << u"student_fee_exemption"_s
                                                  << exemption.arg(u"x0"_s, u"  "_s, u"p-principal"_s) << u"23514"_s;
    QTest::newRow("hold lifted in another's name")
        << u"principal"_s << u"student_fee_exemption"_s << exemption.arg(u"x1"_s, u"hardship"_s, u"p-accountant"_s)
        << u"42501"_s;
    // This is stored although ex-acc, from onlyFinanceRolesWriteFees, already covers the same
    // pupil and year.
    QTest::newRow("hold lifted in the caller's name")
        << u"principal"_s << u"student_fee_exemption"_s << exemption.arg(u"x2"_s, u"hardship"_s, u"p-principal"_s)
        << QString();
}

void TestBackendFees::feeRecordsHoldWhatTheyClaim()
{
    QFETCH(QString, actor);
    QFETCH(QString, table);
    QFETCH(QString, row);
    QFETCH(QString, code);
    const Reply reply = rest("POST", table.toStdString(), row.toStdString(), actor.toStdString(), kUpsert);
    if (code.isEmpty()) {
        QVERIFY2(reply.status == 201, reply.body.c_str());
        return;
    }
    // The exact status is left open because it differs with the kind of refusal; the code compared
    // next tells which rule stopped the row.
    QVERIFY2(reply.status >= 400, reply.body.c_str());
    QCOMPARE(reply.object().value(u"code"_s).toString(), code);
}

void TestBackendFees::auditEntriesAreTheCallersAndStay()
{
    // The audit entries below name this payment as their entity, so it has to be stored first.
    QCOMPARE(rest("POST", "payment", R"({"id":"pay-au","school_id":"S","student_id":"own","amount":"50.00"})",
                 "accountant", kUpsert)
                 .status,
        201);
    // %3 stands without quotes, so the caller can pass either a quoted person id or a bare null.
    const std::string entry = R"({"id":"au-%1","school_id":"S","action":"payment_recorded","entity":"payment",)"
                              R"("entity_id":"%2","summary":"50.00 via cash","actor_person_id":%3})";
    const auto audit = [&](const char* id, const char* payment, const char* person) {
        return QString::fromStdString(entry)
            .arg(QLatin1String(id), QLatin1String(payment), QLatin1String(person))
            .toStdString();
    };
    // Another's name, a payment that is not there, or none of the school's: refused.
    QVERIFY(refused(rest("POST", "audit_log", audit("1", "pay-au", R"("p-principal")"), "accountant")));
    QVERIFY(refused(rest("POST", "audit_log", audit("2", "nowhere", R"("p-accountant")"), "accountant")));
    QCOMPARE(rest("POST", "audit_log", audit("3", "pay-au", R"("p-accountant")"), "accountant").status, 201);
    // An entry may leave the person out; only a wrong name is refused.
    QCOMPARE(rest("POST", "audit_log", audit("4", "pay-au", "null"), "accountant").status, 201);
    // The server writes who acted: the caller's account.
    const QJsonArray stored
        = rest("GET", "audit_log?select=id,actor_auth_uid&id=in.(au-3,au-4)&order=id", {}, "principal").array();
    // The loop below would pass on an empty list, so the count is checked first.
    QCOMPARE(stored.size(), 2);
    for (const QJsonValue& row : stored)
        QCOMPARE(row.toObject().value(u"actor_auth_uid"_s).toString().toStdString(), m_uids.at("accountant"));
    // Nobody edits or deletes an entry, the principal neither.
    for (const char* actor : {"accountant", "principal"}) {
        // The replies to the edit and the delete are not looked at; the entry read back after the
        // loop shows whether either took effect.
        rest("PATCH", "audit_log?id=eq.au-3", R"({"summary":"0.00 via cash"})", actor);
        rest("DELETE", "audit_log?id=eq.au-3", {}, actor);
        // Even an identical copy of the stored entry is refused, so an upsert is no way round the
        // ban on edits.
        const Reply upsert = rest("POST", "audit_log", audit("3", "pay-au", R"("p-accountant")"), actor, kUpsert);
        QVERIFY2(upsert.status >= 400, upsert.body.c_str());
    }
    // One row with its first summary rules out both an edit and a deletion.
    QCOMPARE(rest("GET", "audit_log?select=summary&id=eq.au-3", {}, "principal").body,
        std::string(R"([{"summary":"50.00 via cash"}])"));
}

// The tests need an event loop but no GUI. The moc file is included below because the Q_OBJECT
// class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestBackendFees)
#include "test_backend_fees.moc"
