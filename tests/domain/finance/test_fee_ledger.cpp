// A pupil's account: the one order of charges, a payment spread over the oldest open charges, the totals and the
// status shown beside the pupil.
#include "quillora_domain/finance/fee_ledger.h"

#include <QTest>

using namespace Qt::StringLiterals;
using quillora::finance::AllocationRow;
using quillora::finance::ChargeRow;
using quillora::finance::FeeLedger;
using quillora::finance::FeePaymentStatus;
using quillora::finance::LedgerView;

using Allocations = QList<AllocationRow>;
// The alias gives the list type one name for the declaration, the column and QFETCH.
Q_DECLARE_METATYPE(Allocations)
Q_DECLARE_METATYPE(FeePaymentStatus)

namespace {

// Each charge is 1000 with no term id, so its place in the order rests on year start, sequence,
// due date and the ids alone.
ChargeRow charge(const QString& id, const QString& year, std::optional<QDate> yearStart, int sequence,
    std::optional<QDate> due = std::nullopt)
{
    return ChargeRow {.id = id,
        .studentId = u"s1"_s,
        .academicYearId = year,
        .amount = 1000,
        .dueDate = due,
        .yearStartsOn = yearStart,
        .termSequence = sequence};
}

QStringList ids(const QList<ChargeRow>& charges)
{
    QStringList result;
    for (const ChargeRow& row : charges)
        result << row.id;
    return result;
}

// A (oldest): 10 000 less 2 000 waived, 3 000 already paid; B: 5 000.
QList<ChargeRow> twoCharges()
{
    // With the 3000 already paid, A has 10000 - 2000 - 3000 = 5000 open, the same as B.
    ChargeRow a = charge(u"A"_s, u"y1"_s, QDate(2024, 9, 2), 1);
    a.amount = 10000;
    a.waivedAmount = 2000;
    ChargeRow b = charge(u"B"_s, u"y1"_s, QDate(2024, 9, 2), 2);
    b.amount = 5000;
    // The newer charge comes first on purpose: allocateFifo has to put the charges in order itself
    // to reach A before B.
    return {b, a};
}

} // namespace

class TestFeeLedger : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ledgerOrder()
    {
        const QDate sept2024(2024, 9, 2);
        // The order is year start, then sequence, then due date, then id. A missing year start
        // goes after all dated years, and a missing due date goes after the dated charges of the
        // same sequence, which puts "term2 undue" behind "term2 z".
        const QList<ChargeRow> charges {
            charge(u"undated-b"_s, u"yb"_s, std::nullopt, 0),
            charge(u"term1"_s, u"y1"_s, sept2024, 1),
            charge(u"undated-a"_s, u"ya"_s, std::nullopt, 0),
            charge(u"next year"_s, u"y2"_s, QDate(2025, 9, 1), 0),
            charge(u"term2 undue"_s, u"y1"_s, sept2024, 2),
            charge(u"term2 z"_s, u"y1"_s, sept2024, 2, QDate(2025, 3, 10)),
            charge(u"term2 a"_s, u"y1"_s, sept2024, 2, QDate(2025, 3, 10)),
            charge(u"year"_s, u"y1"_s, sept2024, 0),
        };
        QCOMPARE(ids(FeeLedger::sortChronologically(charges)),
            (QStringList {u"year"_s, u"term1"_s, u"term2 a"_s, u"term2 z"_s, u"term2 undue"_s, u"next year"_s,
                u"undated-a"_s, u"undated-b"_s}));
        QCOMPARE(ids(charges).front(), u"undated-b"_s); // the input is left as it was
    }

    void allocateFifo_data()
    {
        QTest::addColumn<qint64>("payment");
        QTest::addColumn<Allocations>("expected");
        // A takes its open 5000 first and B gets the remaining 7000 - 5000 = 2000.
        QTest::newRow("part of B") << qint64(7000) << Allocations {{u"A"_s, 5000}, {u"B"_s, 2000}};
        // Each charge takes no more than it has open; the 10000 left over appears in no
        // allocation.
        QTest::newRow("more than owed") << qint64(20000) << Allocations {{u"A"_s, 5000}, {u"B"_s, 5000}};
        QTest::newRow("within A") << qint64(1) << Allocations {{u"A"_s, 1}};
        // Nothing to spread gives an empty list, not rows with zero amounts, and a negative
        // payment is treated the same way.
        QTest::newRow("nothing") << qint64(0) << Allocations {};
        QTest::newRow("negative") << qint64(-500) << Allocations {};
    }
    void allocateFifo()
    {
        QFETCH(qint64, payment);
        QFETCH(Allocations, expected);
        QCOMPARE(FeeLedger::allocateFifo(payment, twoCharges(), {{u"A"_s, 3000}}), expected);
    }

    void chargesWithNothingOpenReceiveNothing()
    {
        ChargeRow overWaived = charge(u"over-waived"_s, u"y1"_s, QDate(2024, 9, 2), 0);
        // Open would be 1000 - 1500 = -500 here, and 1000 - 1200 = -200 for the over-paid charge
        // below. Such a negative must count as nothing open, or it would produce a negative
        // allocation and swell what the later charges receive.
        overWaived.waivedAmount = 1500;
        ChargeRow voided = charge(u"voided"_s, u"y1"_s, QDate(2024, 9, 2), 1);
        voided.voided = true;
        const ChargeRow overPaid = charge(u"over-paid"_s, u"y1"_s, QDate(2024, 9, 2), 2);
        const ChargeRow open = charge(u"open"_s, u"y1"_s, QDate(2024, 9, 2), 3);
        QCOMPARE(FeeLedger::allocateFifo(5000, {open, overPaid, voided, overWaived}, {{u"over-paid"_s, 1200}}),
            (Allocations {{u"open"_s, 1000}}));
    }

    void evaluate()
    {
        QList<ChargeRow> charges = twoCharges();
        // Due is (10000 - 2000) + 5000 = 13000 and paid is 3000 + 500 = 3500. The 9999 belongs to
        // a charge that is not in the list, so it must not count.
        const Allocations paid {{u"A"_s, 3000}, {u"B"_s, 500}, {u"elsewhere"_s, 9999}};
        QCOMPARE(FeeLedger::evaluate(paid, charges, true), (LedgerView {13000, 3500, true}));
        // Voiding a charge removes what was paid on it as well as what was due, so both totals
        // fall to 0 although the allocations are unchanged.
        charges[0].voided = true;
        charges[1].voided = true;
        QCOMPARE(FeeLedger::evaluate(paid, charges, false), (LedgerView {0, 0, false}));
        // An overpaid account owes 0, not 5000 - 7000 = -2000.
        QCOMPARE((LedgerView {5000, 7000, true}).outstanding(), qint64(0));
        QCOMPARE((LedgerView {5000, 1500, true}).outstanding(), qint64(3500));
    }

    void statusOf_data()
    {
        QTest::addColumn<qint64>("due");
        QTest::addColumn<qint64>("paid");
        QTest::addColumn<FeePaymentStatus>("status");
        // With nothing due the status is fully paid whatever was paid, so a pupil without charges
        // never shows as not paid.
        QTest::newRow("nothing due, nothing paid") << qint64(0) << qint64(0) << FeePaymentStatus::fullyPaid;
        QTest::newRow("nothing due, something paid") << qint64(0) << qint64(300) << FeePaymentStatus::fullyPaid;
        QTest::newRow("paid in full") << qint64(1000) << qint64(1000) << FeePaymentStatus::fullyPaid;
        // A single cent is enough to move from not paid to part paid.
        QTest::newRow("part paid") << qint64(1000) << qint64(1) << FeePaymentStatus::partPaid;
        QTest::newRow("not paid") << qint64(1000) << qint64(0) << FeePaymentStatus::notPaid;
    }
    void statusOf()
    {
        QFETCH(qint64, due);
        QFETCH(qint64, paid);
        QFETCH(FeePaymentStatus, status);
        QCOMPARE(FeeLedger::statusOf(due, paid), status);
    }
};

QTEST_APPLESS_MAIN(TestFeeLedger)
#include "test_fee_ledger.moc"
