// A school's fee state read from a real local database: each pupil's charges in ledger order, whose results are
// held, one pupil's gate, and the held list following a payment, a lifted or restored hold and the publishing of a fee
// at once.
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "features/finance/data/fee_ledger_repository.h"
#include "features/finance/presentation/held_results_providers.h"
#include "features/finance/presentation/student_fee_gate_provider.h"
#include "support/local_database_fixture.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace quillora;
using finance::BlockedStudent;

namespace {

// School S, one published fee, a year and two terms; Ada owes last term's fee, Ben paid his, Cy is exempt from the
// whole year, Dee's charge falls due next year. Nobody at school T.
const char* const kSchool = R"(
INSERT INTO school (id, name, fee_payment_mode, fee_grace_days) VALUES ('S', 'Hill School', ' Termly ', 0),
    ('T', 'Other School', 'annual', NULL);
INSERT INTO fee_structure (id, school_id, name, amount, is_published) VALUES ('f1', 'S', 'Tuition', 500, 1),
    ('f9', 'T', 'Draft', 10, 0);
INSERT INTO academic_year (id, school_id, label, starts_on) VALUES ('y1', 'S', '2024/25', '2024-09-02');
INSERT INTO term (id, school_id, academic_year_id, name, sequence, starts_on, ends_on) VALUES
    ('t1', 'S', 'y1', 'Term 1', 1, '2024-09-02', '2024-12-20'), ('t2', 'S', 'y1', 'Term 2', 2, '2025-01-06', NULL);
INSERT INTO student (id, school_id, first_name, last_name) VALUES ('a', 'S', 'Ada', 'Obi'), ('b', 'S', 'Ben', 'Eze'),
    ('c', 'S', 'Cy', 'Ndi'), ('d', 'S', 'Dee', 'Uko');
INSERT INTO student_fee_charge (id, school_id, student_id, academic_year_id, term_id, amount, waived_amount, due_on,
    voided_at) VALUES
    ('a2', 'S', 'a', 'y1', 't2', '300.00', '0.00', '2025-01-06', NULL),
    ('a1', 'S', 'a', 'y1', 't1', 200.5, NULL, '2024-09-02', ''),
    ('a0', 'S', 'a', 'y1', NULL, 100, 0, '2024-09-02T08:00:00', '2024-10-01'),
    ('b1', 'S', 'b', 'y1', 't1', 200, 0, '2024-09-02', NULL),
    ('c1', 'S', 'c', 'y1', 't1', 200, 0, '2024-09-02', NULL),
    ('d1', 'S', 'd', 'y1', 't2', 200, 0, '2999-01-01', NULL);
INSERT INTO payment_allocation (id, school_id, payment_id, charge_id, amount) VALUES
    ('al1', 'S', 'p1', 'b1', 200), ('al2', 'S', 'p2', 'a1', 50);
INSERT INTO student_fee_exemption (id, school_id, student_id, academic_year_id, term_id, revoked_at) VALUES
    ('e1', 'S', 'c', 'y1', NULL, NULL), ('e0', 'S', 'a', 'y1', 't1', '2024-11-01');
)";

// Keeps the order of the rows, so comparing the result checks the sorting as well as the contents.
QStringList ids(const QList<finance::ChargeRow>& charges)
{
    QStringList result;
    for (const finance::ChargeRow& charge : charges)
        result << charge.id;
    return result;
}

} // namespace

class TestHeldResults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every test gets its own seeded database, so payments, exemptions and publishing flags
    // changed by one test do not reach the next. As the script is cut at semicolons, none may
    // stand inside a literal.
    void init()
    {
        m_database = std::make_unique<testing::LocalDatabaseFixture>();
        for (const QString& statement : QString::fromLatin1(kSchool).split(u';', Qt::SkipEmptyParts)) {
            if (!statement.trimmed().isEmpty())
                m_database->execute(statement);
        }
    }
    void cleanup() { m_database.reset(); }

    void pupilChargesInLedgerOrder()
    {
        const finance::FeeLedgerRepository repository;
        // The result includes the voided charge a0, whatever the method's name suggests, so a
        // caller that adds up debts has to look at the voided flag.
        const QList<finance::ChargeRow> charges = async::runTask(repository.openCharges(u"a"_s));
        // The rows were inserted as a2, a1, a0, so this order comes from the query.
        QCOMPARE(ids(charges), (QStringList {u"a0"_s, u"a1"_s, u"a2"_s}));
        QVERIFY(charges[0].voided);
        QVERIFY(!charges[1].voided); // an empty voided_at is no voiding
        // The seed holds the number 200.5, read as 20050 whole cents. The missing waived amount
        // beside it counts as 0.
        QCOMPARE(charges[1].amount, qint64(20050));
        QCOMPARE(charges[1].waivedAmount, qint64(0));
        QCOMPARE(charges[1].termEndsOn, std::optional(QDate(2024, 12, 20)));
        // This due date is stored with a time of day, 2024-09-02T08:00:00, and only its date is
        // kept.
        QCOMPARE(charges[0].dueDate, std::optional(QDate(2024, 9, 2)));
        QCOMPARE(charges[2].termSequence, 2);
        QCOMPARE(charges[2].yearStartsOn, std::optional(QDate(2024, 9, 2)));
        QCOMPARE(async::runTask(repository.allocationsFor(u"a"_s)), (QList<finance::AllocationRow> {{u"a1"_s, 5000}}));
        // S has a published fee and charges; T has nothing but an unpublished draft.
        QVERIFY(async::runTask(repository.hasEvidence(u"S"_s)));
        QVERIFY(!async::runTask(repository.hasEvidence(u"T"_s)));
    }

    void heldPupilsFollowPaymentsAndExemptions()
    {
        state::ProviderScope scope;
        QObject owner;
        state::AsyncValue<QList<BlockedStudent>> blocked;
        // Starts with an id that no pupil has, so a match below can only come from what the
        // provider delivered.
        QSet<QString> held {u"not yet"_s};
        state::watch(scope, &owner, finance::blockedStudentsProvider(u"S"_s),
            [&](const state::AsyncValue<QList<BlockedStudent>>& value) { blocked = value; });
        state::watch(
            scope, &owner, finance::heldStudentIdsProvider(u"S"_s), [&](const QSet<QString>& ids) { held = ids; });
        // Ben has paid his 200 in full, Cy is exempt for the year and Dee's charge is not due
        // before 2999, which leaves Ada.
        QTRY_COMPARE(held, QSet<QString> {u"a"_s});
        // 45050 cents are what Ada owes: 200.50 less the 50.00 already paid, plus 300.00 for term
        // 2. The voided a0 adds nothing. The period named is that of the oldest unpaid charge.
        QCOMPARE(blocked.value(), (QList<BlockedStudent> {{u"a"_s, u"Ada Obi"_s, 45050, u"Term 1"_s, false}}));

        // Ada pays off term 1: term 2 still holds.
        m_database->execute(u"INSERT INTO payment_allocation (id, school_id, payment_id, charge_id, amount) "
                            "VALUES ('al3', 'S', 'p3', 'a1', 150.5)"_s);
        // 150.50 settles the rest of a1 and leaves the 300.00 of a2. While there is no list yet,
        // or an empty one, valueOr and value(0) give a default row, so the repeated check does not
        // read past the end.
        QTRY_COMPARE(blocked.valueOr({}).value(0).blockedAmount, qint64(30000));
        QCOMPARE(blocked.value().front().blockedPeriodName, std::optional(u"Term 2"_s));

        // Cy's exemption is revoked: Cy is held again, listed by name after Ada.
        m_database->execute(u"UPDATE student_fee_exemption SET revoked_at = '2025-02-01' WHERE id = 'e1'"_s);
        // Cy's 200 for term 1 was owed all along; the exemption merely kept it from holding the
        // results.
        QTRY_COMPARE(held, (QSet<QString> {u"a"_s, u"c"_s}));
        QCOMPARE(blocked.value().at(1).displayName, u"Cy Ndi"_s);

        // An exemption for the year lifts all of Ada's holds.
        m_database->execute(u"INSERT INTO student_fee_exemption (id, school_id, student_id, academic_year_id) "
                            "VALUES ('e2', 'S', 'a', 'y1')"_s);
        // The new exemption names no term, so it covers both of Ada's unpaid terms. Cy remains
        // held, which shows that it is tied to its own pupil.
        QTRY_COMPARE(held, QSet<QString> {u"c"_s});
    }

    void noPublishedFeeHoldsNobody()
    {
        // The charges and debts stay as they are, so the empty list below is due to the publishing
        // flag alone.
        m_database->execute(u"UPDATE fee_structure SET is_published = 0"_s);
        state::ProviderScope scope;
        QObject owner;
        state::AsyncValue<QList<BlockedStudent>> blocked;
        state::watch(scope, &owner, finance::blockedStudentsProvider(u"S"_s),
            [&](const state::AsyncValue<QList<BlockedStudent>>& value) { blocked = value; });
        // Waits for a real answer first. An empty list is what is expected, and it must not be
        // mistaken for a provider that has not answered yet.
        QTRY_VERIFY(blocked.hasValue());
        QVERIFY(blocked.value().isEmpty());
        m_database->execute(u"UPDATE fee_structure SET is_published = 1"_s);
        // Publishing brings back the one pupil held under the seed. A value that is still missing
        // counts as an empty list and is simply tried again.
        QTRY_COMPARE(blocked.valueOr({}).size(), 1);
    }

    // One pupil's gate: Ada's charges, allocation, revoked exemption left out, the school's timing and terms; a
    // payment and a lifted hold show at once.
    void onePupilsGateFollowsTheFeeTables()
    {
        state::ProviderScope scope;
        QObject owner;
        state::AsyncValue<finance::StudentFeeGate> gate;
        // The key is the pair of school and pupil, so this gate follows pupil a alone.
        state::watch(scope, &owner, finance::studentFeeGateProvider({u"S"_s, u"a"_s}),
            [&](const state::AsyncValue<finance::StudentFeeGate>& value) { gate = value; });
        QTRY_VERIFY(gate.hasValue());
        QCOMPARE(ids(gate.value().charges), (QStringList {u"a0"_s, u"a1"_s, u"a2"_s}));
        QCOMPARE(gate.value().allocations, (QList<finance::AllocationRow> {{u"a1"_s, 5000}}));
        // Ada's one exemption, e0, was revoked on 2024-11-01 and must not appear.
        QVERIFY(gate.value().exemptions.isEmpty());
        QVERIFY(gate.value().evidence);
        // The school's mode is stored as " Termly ", so reading it has to ignore both the spaces
        // and the capital letter.
        QCOMPARE(gate.value().mode, finance::FeePaymentMode::termly);
        QCOMPARE(gate.value().termNames.value(u"t2"_s), u"Term 2"_s);
        QVERIFY(gate.value().isWithholding());
        QCOMPARE(gate.value().blockedPeriodName(), std::optional(u"Term 1"_s));

        m_database->execute(u"INSERT INTO payment_allocation (id, school_id, payment_id, charge_id, amount) "
                            "VALUES ('al3', 'S', 'p3', 'a1', 150.5)"_s);
        // Waiting for the second allocation makes sure that the gate has been rebuilt before the
        // period is read. Checked at once, it could still name Term 1.
        QTRY_COMPARE(gate.valueOr({}).allocations.size(), 2);
        // a1 is now paid in full (50.00 and 150.50), so the oldest unpaid charge is the one of
        // term 2.
        QCOMPARE(gate.value().blockedPeriodName(), std::optional(u"Term 2"_s));
        m_database->execute(u"INSERT INTO student_fee_exemption (id, school_id, student_id, academic_year_id) "
                            "VALUES ('e2', 'S', 'a', 'y1')"_s);
        // The 300.00 for term 2 is still unpaid. A lifted hold is therefore a state of its own,
        // unlike a pupil who owes nothing.
        QTRY_VERIFY(gate.valueOr({}).hasLiftedHold());
        QVERIFY(!gate.value().isWithholding());
    }

    void aGateWithoutTheDatabaseIsEmpty()
    {
        // Takes the database away before the provider is first watched. The reset in cleanup then
        // finds an empty pointer and does nothing.
        m_database.reset();
        state::ProviderScope scope;
        QObject owner;
        state::AsyncValue<finance::StudentFeeGate> gate;
        state::watch(scope, &owner, finance::studentFeeGateProvider({u"S"_s, u"a"_s}),
            [&](const state::AsyncValue<finance::StudentFeeGate>& value) { gate = value; });
        // The gate must arrive as a value, with no charges, no evidence, 0 days of grace and
        // termly payment, so that a screen watching it is not left waiting.
        QTRY_VERIFY(gate.hasValue());
        QVERIFY(gate.value().charges.isEmpty());
        QVERIFY(!gate.value().evidence);
        QCOMPARE(gate.value().graceDays, 0);
        QCOMPARE(gate.value().mode, finance::FeePaymentMode::termly);
    }

private:
    std::unique_ptr<testing::LocalDatabaseFixture> m_database;
};

QTEST_MAIN(TestHeldResults)
#include "test_held_results.moc"
