// When unpaid fees hold a pupil's results back: overdue by calendar day after the grace days, never for waived,
// voided, paid or exempted charges; the pupil's gate over all its periods; and printing without held pupils.
#include "quillora_domain/finance/print_hold.h"
#include "quillora_domain/finance/student_fee_gate.h"

#include <QTest>

using namespace Qt::StringLiterals;
using quillora::finance::AllocationRow;
using quillora::finance::BlockingCharge;
using quillora::finance::ChargeRow;
using quillora::finance::FeeExemption;
using quillora::finance::FeeGate;
using quillora::finance::FeePaymentMode;
using quillora::finance::PeriodKey;
using quillora::finance::StudentFeeGate;

Q_DECLARE_METATYPE(FeePaymentMode)

namespace {

const QDate kYearStart(2024, 9, 2);
const QDate kDue(2025, 1, 15);

// An open charge of 10000. All charges made here share one due date, so where two terms are
// treated differently it is the term or its sequence that decides, not the date.
ChargeRow termCharge(const QString& id, const QString& term, int sequence)
{
    return ChargeRow {.id = id,
        .studentId = u"s1"_s,
        .academicYearId = u"y1"_s,
        .termId = term,
        .amount = 10000,
        .dueDate = kDue,
        .yearStartsOn = kYearStart,
        .termEndsOn = QDate(2025, 3, 28),
        .termSequence = sequence};
}

// The year is fixed at 2025, the year of kDue, so rows give only month, day and time.
QDateTime at(int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(2025, month, day), QTime(hour, minute));
}

// Puts the arguments the tests vary first and gives the others defaults; the order differs from
// that of blockingCharges itself.
QList<BlockingCharge> blocking(const QList<ChargeRow>& charges, const QDateTime& now, int grace = 0,
    const QList<FeeExemption>& exemptions = {}, const QList<AllocationRow>& allocations = {},
    FeePaymentMode mode = FeePaymentMode::termly)
{
    // Sequence 99 lies after the terms used with this helper, so the period limit leaves none of
    // their charges out.
    const PeriodKey latest {u"y1"_s, kYearStart, 99};
    return FeeGate::blockingCharges(allocations, now, charges, exemptions, grace, true, mode, latest);
}

QStringList ids(const QList<BlockingCharge>& charges)
{
    QStringList result;
    for (const BlockingCharge& blocking : charges)
        result << blocking.charge.id;
    return result;
}

// A bare type of the test's own: splitForPrint reads id and name through the functions it is
// handed and asks for no particular pupil type.
struct Pupil {
    QString id;
    QString name;
};

} // namespace

class TestFeeGate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void overdueFromTheDayAfterTheGraceDays_data()
    {
        QTest::addColumn<int>("grace");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("blocks");
        // Whole days are compared, not hours. With the due date on 15 January and no grace, 23:59
        // that day is still free and 00:01 on the 16th is held.
        QTest::newRow("grace 0, on the due day, late evening") << 0 << at(1, 15, 23, 59) << false;
        QTest::newRow("grace 0, the next day just after midnight") << 0 << at(1, 16, 0, 1) << true;
        QTest::newRow("grace 0, the next day at noon") << 0 << at(1, 16, 12) << true;
        // 15 January plus 7 days is the 22nd, which is free to its end; the hold starts on the
        // 23rd.
        QTest::newRow("grace 7, last grace day") << 7 << at(1, 22, 23, 59) << false;
        QTest::newRow("grace 7, from 23 January") << 7 << at(1, 23) << true;
    }
    void overdueFromTheDayAfterTheGraceDays()
    {
        QFETCH(int, grace);
        QFETCH(QDateTime, now);
        QFETCH(bool, blocks);
        QCOMPARE(!blocking({termCharge(u"c"_s, u"t2"_s, 2)}, now, grace).isEmpty(), blocks);
    }

    void onlyWhatIsStillOwedBlocks()
    {
        ChargeRow waived = termCharge(u"waived"_s, u"t1"_s, 1);
        // The waiver equals the full amount of 10000, so nothing is left open.
        waived.waivedAmount = 10000;
        ChargeRow voided = termCharge(u"voided"_s, u"t1"_s, 1);
        voided.voided = true;
        const ChargeRow paid = termCharge(u"paid"_s, u"t1"_s, 1);
        const ChargeRow partPaid = termCharge(u"part paid"_s, u"t2"_s, 2);
        // Allocations to one charge are summed: 6000 + 4000 settles the paid charge in full, while
        // the part paid one keeps 10000 - 4000 = 6000 open and is the only one to block.
        const QList<BlockingCharge> held = blocking({partPaid, paid, voided, waived}, at(2, 1), 0, {},
            {{u"paid"_s, 6000}, {u"paid"_s, 4000}, {u"part paid"_s, 4000}});
        QCOMPARE(ids(held), QStringList {u"part paid"_s});
        QCOMPARE(held.front().openAmount, qint64(6000));

        // The same overdue charge, now without any payment, blocks nothing once the flag is false,
        // so the flag outranks the state of the charges.
        const PeriodKey latest {u"y1"_s, kYearStart, 9};
        QVERIFY(
            FeeGate::blockingCharges({}, at(2, 1), {partPaid}, {}, 0, false, FeePaymentMode::termly, latest).isEmpty());
    }

    void exemptionsLiftTheirPeriod()
    {
        const QList<ChargeRow> charges {termCharge(u"t1 fee"_s, u"t1"_s, 1), termCharge(u"t2 fee"_s, u"t2"_s, 2)};
        // An exemption without a term covers the whole year; one with a term lifts that term
        // alone, and one for another year lifts nothing.
        const FeeExemption wholeYear {u"y1"_s, std::nullopt};
        const FeeExemption term2 {u"y1"_s, u"t2"_s};
        const FeeExemption otherYear {u"y0"_s, std::nullopt};
        QVERIFY(blocking(charges, at(2, 1), 0, {wholeYear}).isEmpty());
        QCOMPARE(ids(blocking(charges, at(2, 1), 0, {term2})), QStringList {u"t1 fee"_s});
        QCOMPARE(ids(blocking(charges, at(2, 1), 0, {otherYear})), (QStringList {u"t1 fee"_s, u"t2 fee"_s}));
    }

    void dueDateOfAnUndatedCharge_data()
    {
        QTest::addColumn<bool>("hasTerm");
        QTest::addColumn<bool>("hasDates");
        QTest::addColumn<FeePaymentMode>("mode");
        QTest::addColumn<QDate>("firstHeldOn");
        // firstHeldOn is the day after the date that stands in for the missing due date: a term
        // ending on 28 March holds from the 29th, a year starting on 2 September from the 3rd. An
        // invalid date means the charge is never held.
        QTest::newRow("termly: term end") << true << true << FeePaymentMode::termly << QDate(2025, 3, 29);
        QTest::newRow("annual: year start") << true << true << FeePaymentMode::annual << QDate(2024, 9, 3);
        // The term end is still set on this charge, but without a term id it is not used.
        QTest::newRow("no term: year start") << false << true << FeePaymentMode::termly << QDate(2024, 9, 3);
        QTest::newRow("no date at all") << true << false << FeePaymentMode::termly << QDate();
    }
    void dueDateOfAnUndatedCharge()
    {
        QFETCH(bool, hasTerm);
        QFETCH(bool, hasDates);
        QFETCH(FeePaymentMode, mode);
        QFETCH(QDate, firstHeldOn);
        ChargeRow charge = termCharge(u"c"_s, u"t2"_s, 2);
        charge.dueDate.reset();
        if (!hasTerm)
            charge.termId.reset();
        if (!hasDates) {
            charge.termEndsOn.reset();
            charge.yearStartsOn.reset();
        }
        // The limit is the charge's own period, so the test also relies on that period still being
        // counted.
        const PeriodKey period = PeriodKey::of(charge);
        const auto held = [&](const QDate& day) {
            return !FeeGate::blockingCharges({}, QDateTime(day, QTime(8, 0)), {charge}, {}, 0, true, mode, period)
                        .isEmpty();
        };
        // With no due date, term end or year start there is nothing to be overdue from, so even a
        // day years later does not hold.
        if (!firstHeldOn.isValid()) {
            QVERIFY(!held(QDate(2030, 1, 1)));
            return;
        }
        // Checking the day before as well pins the exact first day, not merely that the charge is
        // held by then.
        QVERIFY(!held(firstHeldOn.addDays(-1)));
        QVERIFY(held(firstHeldOn));
    }

    void periodsAfterTheGivenOneAreNotConsidered()
    {
        const QList<ChargeRow> charges {termCharge(u"t1 fee"_s, u"t1"_s, 1), termCharge(u"t2 fee"_s, u"t2"_s, 2)};
        // Both charges are equally overdue on 1 February; only the period limit keeps the second
        // one out, and the limit period itself counts.
        const PeriodKey term1 = PeriodKey::of(charges.front());
        QCOMPARE(ids(FeeGate::blockingCharges({}, at(2, 1), charges, {}, 0, true, FeePaymentMode::termly, term1)),
            QStringList {u"t1 fee"_s});
    }

    void periodOrder()
    {
        // The earlier year has the higher sequence, so the first check passes only if the year
        // start is compared before the sequence.
        const PeriodKey first {u"y2024"_s, QDate(2024, 9, 2), 3};
        const PeriodKey second {u"y2025"_s, QDate(2025, 9, 1), 1};
        // The id a and sequence 0 would put this period first, yet a missing year start places it
        // after the dated ones.
        const PeriodKey undated {u"a"_s, std::nullopt, 0};
        QVERIFY(first.compareTo(second) < 0);
        QVERIFY(undated.compareTo(first) > 0 && undated.compareTo(second) > 0);
        QVERIFY(second.compareTo(undated) < 0);
        QVERIFY((PeriodKey {u"y"_s, kYearStart, 1}).compareTo({u"y"_s, kYearStart, 2}) < 0);
        QCOMPARE(first.compareTo(first), 0);
        QCOMPARE(first.toString(), u"PeriodKey(y2024#3)"_s);
    }

    void pupilGate()
    {
        StudentFeeGate gate;
        QVERIFY(!gate.isWithholding(at(2, 1)));

        ChargeRow yearFee = termCharge(u"year fee"_s, QString(), 0);
        // The empty text passed above is still a value; the reset is what makes this a charge
        // without a term.
        yearFee.termId.reset();
        ChargeRow term2 = termCharge(u"t2 fee"_s, u"t2"_s, 2);
        // A voided charge does not count towards the latest period. With no other charge there is
        // no latest period, and blocking must cope with that and return nothing.
        term2.voided = true;
        gate.charges = {term2};
        gate.evidence = true;
        QVERIFY(!gate.latest());
        QVERIFY(gate.blocking(at(2, 1)).isEmpty());

        // The year's own charge has sequence 0 and so is the older one, although it stands last;
        // latest goes by period, not by place in the list.
        gate.charges = {termCharge(u"t2 fee"_s, u"t2"_s, 2), yearFee};
        gate.allocations = {{u"year fee"_s, 2500}};
        gate.termNames = {{u"t2"_s, u"Term 2"_s}};
        QCOMPARE(gate.latest()->termSequence, 2);
        QVERIFY(!gate.isWithholding(at(1, 15)));
        QVERIFY(gate.isWithholding(at(1, 16)));
        // The whole 10000 of term 2 plus 10000 - 2500 = 7500 of the year fee.
        QCOMPARE(gate.blockedAmount(at(1, 16)), qint64(17500));
        QCOMPARE(gate.blockedPeriodName(at(1, 16)), std::nullopt); // the oldest is the year's own charge
        QVERIFY(!gate.hasLiftedHold());

        // The year fee is now settled, so term 2 becomes the oldest blocking charge and gives the
        // amount and the name.
        gate.allocations = {{u"year fee"_s, 10000}};
        // The exemption is for t1, which has no charge here: the blocked amount is not reduced,
        // yet hasLiftedHold reports true.
        gate.exemptions = {{u"y1"_s, u"t1"_s}};
        QCOMPARE(gate.blockedAmount(at(1, 16)), qint64(10000));
        QCOMPARE(gate.blockedPeriodName(at(1, 16)), std::optional(u"Term 2"_s));
        QVERIFY(gate.hasLiftedHold());
        // The name comes only from termNames; without an entry the result is empty and does not
        // fall back to the term id.
        gate.termNames.clear();
        QCOMPARE(gate.blockedPeriodName(at(1, 16)), std::nullopt);
    }

    void printingLeavesHeldPupilsOut()
    {
        const QList<Pupil> pupils {{u"A"_s, u"Ada"_s}, {u"B"_s, u"Ben"_s}, {u"C"_s, u"Cy"_s}};
        const QSet<QString> held {u"B"_s};
        // Printed pupils keep their order and come back whole, while the withheld ones come back
        // as names, ready to be shown.
        const auto [printed, withheld] = quillora::finance::splitForPrint(
            pupils, held, [](const Pupil& p) { return p.id; }, [](const Pupil& p) { return p.name; });
        QCOMPARE(printed.size(), 2);
        QCOMPARE(printed.at(0).id, u"A"_s);
        QCOMPARE(printed.at(1).id, u"C"_s);
        QCOMPARE(withheld, QStringList {u"Ben"_s});
        QCOMPARE(quillora::finance::printHoldFor(u"B"_s, held), quillora::finance::PrintHold::heldForFees);
        QCOMPARE(quillora::finance::printHoldFor(u"A"_s, held), quillora::finance::PrintHold::allowed);
    }
};

QTEST_MAIN(TestFeeGate)
#include "test_fee_gate.moc"
