// The fee writes on a real local database: publishing a fee to the pupils it applies to (again without doubling,
// never without a year), a desk payment with its allocations and audit entry in one write (rounded to cents, never
// of nothing), lifting and restoring a hold, and deleting a fee, which cancels the charges nobody paid.
#include "core/async/run_task.h"
#include "features/finance/data/blocked_students_query.h"
#include "features/finance/data/fee_exemption_repository.h"
#include "features/finance/data/finance_repository.h"
#include "features/finance/data/student_fee_gate_query.h"
#include "features/finance/domain/invalid_argument.h"
#include "quillora_domain/finance/charge_generator.h"
#include "support/local_database_fixture.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace quillora;
using finance::AllocationRow;

// Lets a list of allocations travel as a column of a Qt Test data table, which addColumn and
// QFETCH need in the payment test.
Q_DECLARE_METATYPE(QList<AllocationRow>)

namespace {

// School S in its current year (begun long ago) with level L1 of class c1 and level L2 of class c2; school T has no
// current year. Pupil a owes two charges: A (the year's, 100.00) and B (term 1's, 50.00).
const char* const kSchool = R"(
INSERT INTO school (id, name, fee_payment_mode, fee_grace_days) VALUES ('S', 'Hill', 'Annual', 0), ('T', 'Dale', NULL, 0);
INSERT INTO academic_year (id, school_id, label, starts_on, is_current) VALUES ('y1', 'S', '2024/25', '2024-09-02', 1),
    ('y0', 'T', '2023/24', '2023-09-04', 0);
INSERT INTO term (id, school_id, academic_year_id, name, sequence, starts_on, ends_on) VALUES
    ('t1', 'S', 'y1', 'Term 1', 1, '2024-09-09', '2024-12-20'), ('t2', 'S', 'y1', 'Term 2', 2, '2025-01-06', NULL);
INSERT INTO level (id, school_id, name, order_index) VALUES ('L1', 'S', 'Form 1', 1), ('L2', 'S', 'Form 2', 2);
INSERT INTO sub_class (id, school_id, level_id, name) VALUES ('c1', 'S', 'L1', '1A'), ('c2', 'S', 'L2', '2A');
INSERT INTO student (id, school_id, first_name, last_name, status, current_sub_class_id) VALUES
    ('a', 'S', 'Ada', 'Obi', 'enrolled', 'c2'), ('b', 'S', 'Ben', 'Eze', 'enrolled', 'c2'),
    ('c', 'S', 'Cy', 'Ndi', 'enrolled', 'c2');
INSERT INTO fee_structure (id, school_id, academic_year_id, name, amount, is_published) VALUES
    ('f0', 'S', 'y1', 'Books', 100, 1);
INSERT INTO student_fee_charge (id, school_id, student_id, fee_structure_id, academic_year_id, term_id, amount,
    waived_amount, due_on) VALUES ('A', 'S', 'a', 'f0', 'y1', NULL, '100.00', '0.00', '2024-09-02'),
    ('B', 'S', 'a', 'f0', 'y1', 't1', '50.00', '0.00', '2024-09-09');
)";

// Cuts the script at every semicolon and runs the pieces in order, so a script given to it must
// not hold a semicolon inside a literal or a trigger body. Rows that others refer to come first in
// the scripts.
void seed(const testing::LocalDatabaseFixture& database, const char* sql)
{
    for (const QString& statement : QString::fromUtf8(sql).split(u';', Qt::SkipEmptyParts)) {
        // The line break after the last semicolon is not an empty part for SkipEmptyParts. Without
        // the trim it would be sent to the database as a statement.
        if (!statement.trimmed().isEmpty())
            database.execute(statement);
    }
}

} // namespace

class TestFinanceWrites : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each row of a data table.
    // Queries such as "FROM payment" without a filter rely on it: the one payment they find is the
    // one just recorded.
    void init()
    {
        // The repositories are built without being handed a database, so the fixture has to stand
        // before the seeding and before any repository call.
        m_database = std::make_unique<testing::LocalDatabaseFixture>();
        seed(*m_database, kSchool);
    }
    // Ends the old database before the next init. Left to the assignment in init, the new fixture
    // would be built while the old one was still alive.
    void cleanup() { m_database.reset(); }

    void publishingChargesEveryPupilOnce();
    void publishingWithoutAYearChargesNobody();
    void addedFeeTargetsItsClasses();
    void paymentIsStoredWithItsAllocations_data();
    void paymentIsStoredWithItsAllocations();
    void paymentOfNothingIsRefused_data();
    void paymentOfNothingIsRefused();
    void failingAuditLeavesNoPayment();
    void exemptionLiftsAndRestoresTheHold();
    void deletingAFeeCancelsItsUnpaidCharges();
    void feesAndBalancesAreListed();

private:
    // For queries that yield one whole number, as COUNT does even over no rows. Text that is not a
    // number would read as 0.
    int count(const QString& sql) const { return m_database->value(sql).toInt(); }

    std::unique_ptr<testing::LocalDatabaseFixture> m_database;
};

void TestFinanceWrites::publishingChargesEveryPupilOnce()
{
    // A fee of level L1, whose class holds 30 enrolled pupils; two of them were charged on another device.
    for (int i = 0; i < 30; ++i) {
        // Pupils p0 to p29, without names. Only school, status and class are filled in, which is
        // enough for publishing to find them through class c1 and its level L1.
        m_database->execute(u"INSERT INTO student (id, school_id, status, current_sub_class_id) "
                            "VALUES ('p%1', 'S', 'enrolled', 'c1')"_s.arg(i));
    }
    // Sits in the same class but is withdrawn. If publishing ignored the status, the counts below
    // would be 31 instead of 30.
    m_database->execute(u"INSERT INTO student (id, school_id, status, current_sub_class_id) "
                        "VALUES ('gone', 'S', 'withdrawn', 'c1')"_s);
    // The fee names a level and no classes, and is_published is left out, so the flag read further
    // down must have been set by publishFee.
    m_database->execute(u"INSERT INTO fee_structure (id, school_id, level_id, term_id, academic_year_id, name, amount) "
                        "VALUES ('fL', 'S', 'L1', 't1', 'y1', 'Tuition', 250.5)"_s);
    for (const char* pupil : {"p0", "p1"}) {
        // The id is worked out from the fee and the pupil, so two devices arrive at the same id
        // for the same charge. That is how publishing can recognise these two rows; with random
        // ids the pupils would end up with two charges apiece.
        m_database->execute(
            u"INSERT INTO student_fee_charge (id, school_id, student_id, fee_structure_id, amount) "
            "VALUES ('%1', 'S', '%2', 'fL', '250.50')"_s.arg(
                finance::ChargeGenerator::chargeId(u"fL"_s, QString::fromLatin1(pupil)), QString::fromLatin1(pupil)));
    }
    const finance::FinanceRepository repository;
    // The result counts the pupils the fee applies to, not the rows newly written: 28 charges are
    // new here and 2 existed, yet 30 is expected.
    QCOMPARE(async::runTask(repository.publishFee(u"fL"_s, u"S"_s)), std::optional(30));
    QCOMPARE(count(u"SELECT COUNT(*) FROM student_fee_charge WHERE fee_structure_id = 'fL'"_s), 30);
    QCOMPARE(m_database->value(u"SELECT is_published FROM fee_structure WHERE id = 'fL'"_s), u"1"_s);
    // The school's "Annual" is read as annual, as everywhere else: the charge falls due when the year starts.
    QCOMPARE(m_database->value(u"SELECT due_on || ' ' || amount || ' ' || sub_class_id FROM student_fee_charge "
                               "WHERE student_id = 'p5'"_s),
        u"2024-09-02 250.5 c1"_s);
    // A second publishing reports the same 30 pupils and leaves the number of rows as it was.
    QCOMPARE(async::runTask(repository.publishFee(u"fL"_s, u"S"_s)), std::optional(30));
    QCOMPARE(count(u"SELECT COUNT(*) FROM student_fee_charge WHERE fee_structure_id = 'fL'"_s), 30);
}

void TestFinanceWrites::publishingWithoutAYearChargesNobody()
{
    // The one year of school T has is_current 0, so addFee finds no year to put on the fee.
    const finance::FinanceRepository repository;
    const QString fee = async::runTask(repository.addFee(u"Tuition"_s, u"T"_s, {}, 300));
    // COALESCE turns NULL into a word, so a missing year can be told from an empty text.
    QCOMPARE(
        m_database->value(u"SELECT COALESCE(academic_year_id, 'none') FROM fee_structure WHERE id = '%1'"_s.arg(fee)),
        u"none"_s);
    // The refusal is an empty optional rather than 0, which keeps it apart from a publishing that
    // succeeds but finds no pupils.
    QCOMPARE(async::runTask(repository.publishFee(fee, u"T"_s)), std::optional<int>());
    // A refused publishing must leave the flag alone. It is still NULL, as addFee left it, so the
    // fee does not look published while nobody was charged.
    QCOMPARE(m_database->value(u"SELECT COALESCE(is_published, 'unset') FROM fee_structure WHERE id = '%1'"_s.arg(fee)),
        u"unset"_s);
    // An unknown fee id gives the same empty result and does not throw.
    QCOMPARE(async::runTask(repository.publishFee(u"missing"_s, u"S"_s)), std::optional<int>());
}

void TestFinanceWrites::addedFeeTargetsItsClasses()
{
    const finance::FinanceRepository repository;
    // The name comes with spaces around it, to be trimmed, and the classes in the order c2, c1.
    // Both classes are targets, but the seed puts its three pupils in c2 and none in c1, which is
    // where the 3 at the end comes from.
    const QString fee = async::runTask(repository.addFee(u"  Trip  "_s, u"S"_s, {u"c2"_s, u"c1"_s}, 12.5));
    // The year y1 was not passed in; addFee took it from the school's current year. The level
    // stays NULL because the fee is aimed at classes.
    QCOMPARE(m_database->value(u"SELECT name || '|' || amount || '|' || academic_year_id || '|' || "
                               "COALESCE(level_id, '-') FROM fee_structure WHERE id = '%1'"_s.arg(fee)),
        u"Trip|12.5|y1|-"_s);
    // Ordering by rowid shows the order of insertion, so this checks that targets keep the
    // caller's order. Sorted by id they would read c1,c2.
    QCOMPARE(m_database->value(u"SELECT GROUP_CONCAT(sub_class_id) FROM (SELECT sub_class_id FROM fee_target "
                               "WHERE fee_structure_id = '%1' ORDER BY rowid)"_s.arg(fee)),
        u"c2,c1"_s);
    // Aimed at class 2A only: its three pupils are charged, nobody of 1A.
    QCOMPARE(async::runTask(repository.publishFee(fee, u"S"_s)), std::optional(3));
}

void TestFinanceWrites::paymentIsStoredWithItsAllocations_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("stored");
    // Allocations are in whole cents while the amount paid is a decimal number: 1235 here stands
    // for 12.35.
    QTest::addColumn<QList<AllocationRow>>("allocations");
    QTest::addColumn<QString>("summary");
    // Charge A is older than B: it is paid first.
    QTest::newRow("rounded to cents") << 12.345 << u"cash"_s << QString() << u"12.35"_s
                                      << QList<AllocationRow> {{u"A"_s, 1235}} << u"12.35 via cash"_s;
    // Pupil a owes 100.00 and 50.00, so 10000 and 5000 cents are allocated and the rest of the
    // 15000.00 belongs to no charge. The payment itself is still stored in full.
    QTest::newRow("cash, more than owed")
        << 15000.0 << u"cash"_s << QString() << u"15000.00"_s << QList<AllocationRow> {{u"A"_s, 10000}, {u"B"_s, 5000}}
        << u"15000.00 via cash"_s;
    // The same money with a reference, which must reach both the payment row and the end of the
    // audit summary.
    QTest::newRow("with a reference") << 15000.0 << u"momo"_s << u"TX-77"_s << u"15000.00"_s
                                      << QList<AllocationRow> {{u"A"_s, 10000}, {u"B"_s, 5000}}
                                      << u"15000.00 via momo ref TX-77"_s;
    // Half a cent rounds up to 0.01, which is enough to be recorded. Its counterpart is 0.004 in
    // the table of refused amounts, which rounds down to nothing.
    QTest::newRow("a cent") << 0.005 << u"cash"_s << QString() << u"0.01"_s << QList<AllocationRow> {{u"A"_s, 1}}
                            << u"0.01 via cash"_s;
}

void TestFinanceWrites::paymentIsStoredWithItsAllocations()
{
    QFETCH(double, amount);
    QFETCH(QString, method);
    QFETCH(QString, reference);
    QFETCH(QString, stored);
    QFETCH(QList<AllocationRow>, allocations);
    QFETCH(QString, summary);
    const finance::FinanceRepository repository;
    // The table writes "no reference" as an empty text. It becomes an empty optional here, so the
    // column is expected to be NULL, shown as "-" by the COALESCE below.
    const std::optional<QString> ref = reference.isEmpty() ? std::nullopt : std::optional(reference);
    // The lists are compared in order, so this also checks that the older charge is paid before
    // the newer one.
    QCOMPARE(async::runTask(repository.recordPayment(method, u"me"_s, ref, u"S"_s, u"a"_s, amount)), allocations);
    // printf brings the amount to two decimals however the database holds it, so 15000 and
    // 15000.00 compare alike.
    QCOMPARE(m_database->value(u"SELECT printf('%.2f', amount) FROM payment"_s), stored);
    QCOMPARE(m_database->value(u"SELECT method || '|' || COALESCE(reference, '-') || '|' || recorded_by || '|' || "
                               "source || '|' || paid_on FROM payment"_s),
        u"%1|%2|me|manual|%3"_s.arg(method, ref.value_or(u"-"_s), QDate::currentDate().toString(Qt::ISODate)));
    // The join counts only allocations that carry the id of the stored payment. An allocation
    // written under another id would make the count too small.
    QCOMPARE(count(u"SELECT COUNT(*) FROM payment_allocation a JOIN payment p ON p.id = a.payment_id"_s),
        int(allocations.size()));
    // Joining on entity_id proves that the audit entry points at this very payment. Without a
    // match the query finds no row and the comparison fails.
    QCOMPARE(m_database->value(u"SELECT a.action || '|' || a.entity || '|' || a.actor_person_id || '|' || a.summary "
                               "FROM audit_log a JOIN payment p ON p.id = a.entity_id"_s),
        u"payment_recorded|payment|me|"_s + summary);
}

void TestFinanceWrites::paymentOfNothingIsRefused_data()
{
    QTest::addColumn<double>("amount");
    // Positive, yet nothing once rounded to cents. The check therefore has to look at the rounded
    // amount; testing the raw number for being above zero would let it through.
    QTest::newRow("rounds to 0.00") << 0.004;
    QTest::newRow("zero") << 0.0;
    QTest::newRow("negative") << -5.0;
}

void TestFinanceWrites::paymentOfNothingIsRefused()
{
    QFETCH(double, amount);
    const finance::FinanceRepository repository;
    // runTask hands on the exception thrown inside the task. If none comes, QFAIL records the
    // failure and leaves the function, so the count below is not reached.
    try {
        async::runTask(repository.recordPayment(u"cash"_s, std::nullopt, std::nullopt, u"S"_s, u"a"_s, amount));
        QFAIL("a payment of nothing was recorded");
    } catch (const finance::InvalidArgument& error) {
        // The error names the argument at fault, which tells a refused amount from a refusal for
        // some other reason.
        QCOMPARE(error.name(), u"amount"_s);
    }
    // Counts cannot be negative, so a sum of 0 means that all three tables are empty.
    QCOMPARE(count(u"SELECT (SELECT COUNT(*) FROM payment) + (SELECT COUNT(*) FROM payment_allocation) + "
                   "(SELECT COUNT(*) FROM audit_log)"_s),
        0);
}

void TestFinanceWrites::failingAuditLeavesNoPayment()
{
    // A TEMP trigger belongs to the connection that creates it, so it fires for the repository's
    // write only when both share that connection. The statement holds semicolons and goes to
    // execute whole, since seed would cut it apart.
    m_database->execute(u"CREATE TEMP TRIGGER audit_breaks BEFORE INSERT ON audit_log "
                        "BEGIN SELECT RAISE(ABORT, 'audit refused'); END"_s);
    const finance::FinanceRepository repository;
    // Without the trigger, 120 would settle A with 100.00 and put 20.00 on B, so there are both
    // payment and allocation rows to undo.
    QVERIFY_THROWS_EXCEPTION(std::exception,
        async::runTask(repository.recordPayment(u"cash"_s, u"me"_s, std::nullopt, u"S"_s, u"a"_s, 120)));
    // The payment and its allocations must disappear together with the refused audit entry.
    // Anything left would be money recorded without a trace of who took it.
    QCOMPARE(count(u"SELECT (SELECT COUNT(*) FROM payment) + (SELECT COUNT(*) FROM payment_allocation)"_s), 0);
}

void TestFinanceWrites::exemptionLiftsAndRestoresTheHold()
{
    const finance::FeeExemptionRepository exemptions;
    try {
        // Three spaces are not empty as text but say nothing once trimmed, so this must be refused
        // like a missing reason.
        async::runTask(exemptions.grant(u"y1"_s, u"me"_s, u"   "_s, u"S"_s, u"a"_s, std::nullopt));
        QFAIL("an exemption without a reason was stored");
    } catch (const finance::InvalidArgument& error) {
        QCOMPARE(error.name(), u"reason"_s);
        // The error carries the value as it was given, before trimming.
        QCOMPARE(error.value().toString(), u"   "_s);
    }
    QCOMPARE(count(u"SELECT COUNT(*) FROM student_fee_exemption"_s), 0);
    // The starting point for the steps below: both charges are long overdue, the school grants 0
    // days of grace, and the refused exemption changed nothing.
    QVERIFY(async::runTask(finance::readStudentFeeGate(u"S"_s, u"a"_s)).isWithholding());

    // The empty last argument means no term, and it is read back below as an empty termName. Both
    // open charges belong to y1, so one exemption for the year lifts the whole hold.
    async::runTask(exemptions.grant(u"y1"_s, u"me"_s, u" Hardship "_s, u"S"_s, u"a"_s, std::nullopt));
    QVERIFY(!async::runTask(finance::readStudentFeeGate(u"S"_s, u"a"_s)).isWithholding());
    const QList<finance::ExemptionRow> active = async::runTask(exemptions.activeExemptions(u"a"_s));
    QCOMPARE(active.size(), 1);
    QCOMPARE(active[0].reason, u"Hardship"_s);
    QCOMPARE(active[0].termName, std::optional<QString>());
    const finance::CurrentYearAndTerms year = async::runTask(exemptions.currentYearAndTerms(u"S"_s));
    QCOMPARE(year.yearId, std::optional(u"y1"_s));
    // Terms come in their sequence, and Term 2 is listed although it has no end date.
    QCOMPARE(year.terms, (QList<finance::TermChoice> {{u"t1"_s, u"Term 1"_s}, {u"t2"_s, u"Term 2"_s}}));

    async::runTask(exemptions.revoke(active[0].id, u" paid now "_s, u"me"_s));
    const QString revoked
        = m_database->value(u"SELECT revoked_at || '|' || revoked_reason FROM student_fee_exemption"_s);
    // Only the end is compared because the time is that of the call. In SQL, joining NULL to a
    // text gives NULL, so this fails too if revoked_at was not set.
    QVERIFY(revoked.endsWith(u"|paid now"_s));
    QVERIFY(async::runTask(finance::readStudentFeeGate(u"S"_s, u"a"_s)).isWithholding());
    // A fixed time in the past makes a second write visible. Two revocations within the same
    // second could otherwise carry the same time.
    m_database->execute(u"UPDATE student_fee_exemption SET revoked_at = '2020-01-01 00:00:00'"_s);
    // Revoking again must change neither the time nor the reason, so the record of the first
    // revocation stands.
    async::runTask(exemptions.revoke(active[0].id, u"again"_s, std::nullopt));
    QCOMPARE(m_database->value(u"SELECT revoked_at || '|' || revoked_reason FROM student_fee_exemption"_s),
        u"2020-01-01 00:00:00|paid now"_s);
}

void TestFinanceWrites::deletingAFeeCancelsItsUnpaidCharges()
{
    // Fee f2 charged three pupils, all overdue: a's and b's charges are unpaid, c paid part of hers.
    seed(*m_database, R"(
INSERT INTO fee_structure (id, school_id, academic_year_id, name, amount, is_published) VALUES ('f2', 'S', 'y1', 'Trip', 80, 1);
INSERT INTO student_fee_charge (id, school_id, student_id, fee_structure_id, academic_year_id, amount, due_on) VALUES
    ('Ta', 'S', 'a', 'f2', 'y1', '80.00', '2024-09-02'), ('Tb', 'S', 'b', 'f2', 'y1', '80.00', '2024-09-02'),
    ('Tc', 'S', 'c', 'f2', 'y1', '80.00', '2024-09-02');
INSERT INTO payment_allocation (id, school_id, payment_id, charge_id, amount) VALUES ('al', 'S', 'pc', 'Tc', '30.00');
UPDATE student_fee_charge SET voided_at = '2024-10-01' WHERE id IN ('A', 'B');
)");
    // Reads afresh at every call, as of the current moment, so the same helper serves before and
    // after the deletion. It keeps the order in which the query returns the pupils.
    const auto held = [] {
        QStringList ids;
        for (const finance::BlockedStudent& student :
            async::runTask(finance::readBlockedStudents(u"S"_s, QDateTime::currentDateTime())))
            ids << student.studentId;
        return ids;
    };
    // A and B were voided in the seed above, so Ada is held for the fee f2 alone. The order
    // follows the first names Ada, Ben and Cy; by last name it would be b, c, a.
    QCOMPARE(held(), (QStringList {u"a"_s, u"b"_s, u"c"_s}));
    async::runTask(finance::FinanceRepository().deleteFee(u"f2"_s));
    QCOMPARE(count(u"SELECT COUNT(*) FROM fee_structure WHERE id = 'f2'"_s), 0);
    // The fee's row is gone but its charges stay, still carrying the id f2. Tc is not cancelled
    // because 30.00 has been allocated to it.
    QCOMPARE(m_database->value(u"SELECT GROUP_CONCAT(id) FROM (SELECT id FROM student_fee_charge "
                               "WHERE fee_structure_id = 'f2' AND voided_at IS NOT NULL ORDER BY id)"_s),
        u"Ta,Tb"_s);
    // Cy still owes 50.00 of the 80.00, and that debt outlives the fee. Cancelling Tc would have
    // lost track of money already received.
    QCOMPARE(held(), QStringList {u"c"_s});
}

void TestFinanceWrites::feesAndBalancesAreListed()
{
    const finance::FinanceRepository repository;
    async::runTask(repository.addFee(u"Trip"_s, u"S"_s, {u"c1"_s, u"c2"_s}, 20));
    // Inserted with level L2 first, so the order checked below cannot come from insertion. The
    // missing amount and the missing name test how NULL is read.
    m_database->execute(u"INSERT INTO fee_structure (id, school_id, level_id, name, amount) VALUES "
                        "('fL2', 'S', 'L2', 'Lab', NULL), ('fL1', 'S', 'L1', NULL, 5)"_s);
    m_database->execute(u"INSERT INTO student (id, school_id, first_name, last_name, student_code, status) VALUES "
                        "('z', 'S', NULL, 'Abe', 'HS-001', 'withdrawn')"_s);
    // Stays empty until the first list arrives, which tells "no answer yet" from "an empty list".
    std::optional<QList<finance::FeeRow>> fees;
    auto feeSource = repository.watchFees(u"S"_s).release();
    feeSource->start([&](QList<finance::FeeRow> rows) { fees = std::move(rows); }, [](auto) {});
    QTRY_VERIFY(fees);
    // Fees without a level first (by name), then by level order.
    QCOMPARE(fees->size(), 4);
    QCOMPARE((*fees)[0].name, u"Books"_s);
    // Counts charges, not pupils: A and B both belong to pupil a.
    QCOMPARE((*fees)[0].chargeCount, 2);
    QVERIFY((*fees)[0].published);
    QCOMPARE((*fees)[1].name, u"Trip"_s);
    QCOMPARE((*fees)[1].targetNames, std::optional(u"1A,2A"_s));
    QCOMPARE((*fees)[1].levelName, std::optional<QString>());
    QVERIFY(!(*fees)[1].published);
    // A NULL name is read as an empty text and, two lines down, a NULL amount as 0.
    QCOMPARE((*fees)[2].name, QString());
    QCOMPARE((*fees)[2].levelName, std::optional(u"Form 1"_s));
    QCOMPARE((*fees)[3].amount, 0.0);

    std::optional<QList<finance::StudentBalance>> balances;
    auto balanceSource = repository.watchBalances(u"S"_s).release();
    balanceSource->start([&](QList<finance::StudentBalance> rows) { balances = std::move(rows); }, [](auto) {});
    QTRY_VERIFY(balances);
    // By last name then first name, every status; a pupil without charges has an empty account.
    QStringList names;
    for (const finance::StudentBalance& balance : *balances)
        names << balance.name;
    // The last names run Abe, Eze, Ndi, Obi. A pupil without a first name is shown by the last
    // name alone, with no space in front.
    QCOMPARE(names, (QStringList {u"Abe"_s, u"Ben Eze"_s, u"Cy Ndi"_s, u"Ada Obi"_s}));
    QCOMPARE((*balances)[0].studentCode, std::optional(u"HS-001"_s));
    QCOMPARE((*balances)[0].ledger, (finance::LedgerView {0, 0, true}));
    // 15000 cents are the 100.00 and 50.00 of charges A and B; balance() gives the same debt in
    // whole units, 150.0.
    QCOMPARE((*balances)[3].ledger, (finance::LedgerView {15000, 0, true}));
    QCOMPARE((*balances)[3].balance(), 150.0);
}

// Runs on a core application without a graphical interface, as nothing here shows a widget.
QTEST_GUILESS_MAIN(TestFinanceWrites)
#include "test_finance_writes.moc"
