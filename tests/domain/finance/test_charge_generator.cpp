// Which pupils a published fee charges, when each charge falls due, the charge id that collapses the same charge
// made twice, and the one reading of the school's fee timing.
#include "quillora_domain/finance/charge_generator.h"

#include <QTest>

using namespace Qt::StringLiterals;
using quillora::finance::ChargeGenerator;
using quillora::finance::FeeDefinition;
using quillora::finance::FeePaymentMode;
using quillora::finance::StudentContext;

using OptionalDate = std::optional<QDate>;
// The data tables below hold these types in columns, and QFETCH must name the very type that
// addColumn was given, so OptionalDate serves as the one spelling for the declaration, the column
// and the fetch.
Q_DECLARE_METATYPE(FeePaymentMode)
Q_DECLARE_METATYPE(OptionalDate)

namespace {

// The two dates differ, so a charge's due date shows whether it was taken from the year or from
// the term.
const QDate kYearStart(2024, 9, 2);
const QDate kTermStart(2025, 1, 6);

// A fee with no level, target, term or date set here, which makes it one for everybody in the
// school; each test sets only the fields it is about.
FeeDefinition fee(const QString& id)
{
    return FeeDefinition {.feeId = id, .schoolId = u"school"_s, .academicYearId = u"y1"_s, .amount = 50000};
}

// The pupil is s1 of the same school each time; only class and level vary, and nullopt stands for
// having none.
StudentContext pupil(std::optional<QString> subClass, std::optional<QString> level)
{
    return StudentContext {u"s1"_s, u"school"_s, std::move(subClass), std::move(level)};
}

// Passes the fees in one at a time, so an id appears in the result exactly when that fee alone
// gives a charge, and the ids keep the order of the list.
QStringList chargedFees(const QList<FeeDefinition>& fees, const StudentContext& student)
{
    QStringList ids;
    for (const FeeDefinition& definition : fees) {
        if (!ChargeGenerator::chargesFor({definition}, FeePaymentMode::termly, student).isEmpty())
            ids << definition.feeId;
    }
    return ids;
}

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data is not a test but fills the rows
// for the slot of the same name, which then runs once for each row.
class TestChargeGenerator : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parseFeePaymentMode_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<FeePaymentMode>("mode");
        // Only the word annual, with blanks trimmed and case ignored, reads as annual. Other text
        // falls back to termly, and so does yearly, although it means much the same.
        QTest::newRow("annual") << QVariant(u"annual"_s) << FeePaymentMode::annual;
        QTest::newRow("Annual with blanks") << QVariant(u"  Annual "_s) << FeePaymentMode::annual;
        QTest::newRow("ANNUAL") << QVariant(u"ANNUAL"_s) << FeePaymentMode::annual;
        QTest::newRow("termly") << QVariant(u"termly"_s) << FeePaymentMode::termly;
        QTest::newRow("yearly") << QVariant(u"yearly"_s) << FeePaymentMode::termly;
        // This variant holds a null string, while the next row's variant holds nothing at all;
        // both must fall back to termly.
        QTest::newRow("empty") << QVariant(QString()) << FeePaymentMode::termly;
        QTest::newRow("null") << QVariant() << FeePaymentMode::termly;
    }
    void parseFeePaymentMode()
    {
        QFETCH(QVariant, value);
        QFETCH(FeePaymentMode, mode);
        QCOMPARE(quillora::finance::parseFeePaymentMode(value), mode);
    }

    void chargeIdIsTheNameBasedUuidOfBothIds()
    {
        // The expected ids are written out, so a change in how the id is built fails here even if
        // it stays consistent with itself. Swapping fee and pupil gives another id, and repeating
        // the call gives the same one, which is what lets a charge made twice collapse into one.
        QCOMPARE(ChargeGenerator::chargeId(u"f1"_s, u"s1"_s), u"f1118012-6ce3-5fde-9ecb-572244c780d8"_s);
        QCOMPARE(ChargeGenerator::chargeId(u"s1"_s, u"f1"_s), u"ba07a249-1f17-5815-b437-54a9f320b35e"_s);
        QCOMPARE(ChargeGenerator::chargeId(u"f1"_s, u"s1"_s), ChargeGenerator::chargeId(u"f1"_s, u"s1"_s));
        // The length prefixes keep different splits apart.
        QVERIFY(ChargeGenerator::chargeId(u"1f"_s, u"s"_s) != ChargeGenerator::chargeId(u"f"_s, u"s1"_s));
        const QString id = ChargeGenerator::chargeId(u"fee-structure-9"_s, u"student-42"_s);
        // 36 characters is the hyphenated form without braces. Index 14 is the first digit of the
        // third group (8 + 1 + 4 + 1 characters come before it), which holds the UUID version; 5
        // is the name-based SHA-1 kind.
        QCOMPARE(id.size(), 36);
        QCOMPARE(id.at(14), u'5');
    }

    void feesApplyByTargetsElseByLevel()
    {
        FeeDefinition otherSchool = fee(u"other school"_s);
        // Without this the fee would be one for everybody, so the school alone keeps it out of the
        // results below.
        otherSchool.schoolId = u"elsewhere"_s;
        FeeDefinition everyone = fee(u"everyone"_s);
        FeeDefinition levelL = fee(u"level L"_s);
        levelL.levelId = u"L"_s;
        FeeDefinition targetsAB = fee(u"targets A B"_s);
        // No pupil below is at level M, so this fee can be charged only through its targets, which
        // shows that a target match does not also need the level to match.
        targetsAB.levelId = u"M"_s;
        targetsAB.targetSubClassIds = {u"A"_s, u"B"_s};
        const QList<FeeDefinition> fees {otherSchool, everyone, levelL, targetsAB};

        QCOMPARE(
            chargedFees(fees, pupil(u"A"_s, u"L"_s)), (QStringList {u"everyone"_s, u"level L"_s, u"targets A B"_s}));
        // Level K misses the level L fee, while class B is the second of the two targets.
        QCOMPARE(chargedFees(fees, pupil(u"B"_s, u"K"_s)), (QStringList {u"everyone"_s, u"targets A B"_s}));
        // Class C is not a target and the level is not M, so the targeted fee drops out and the
        // level L fee stays.
        QCOMPARE(chargedFees(fees, pupil(u"C"_s, u"L"_s)), (QStringList {u"everyone"_s, u"level L"_s}));
        // A pupil without class or level still gets the fee that asks for neither.
        QCOMPARE(chargedFees(fees, pupil(std::nullopt, std::nullopt)), QStringList {u"everyone"_s});
        QVERIFY(ChargeGenerator::chargesFor({}, FeePaymentMode::termly, pupil(u"A"_s, u"L"_s)).isEmpty());
    }

    void chargeCarriesTheFeeAndItsDueDate_data()
    {
        QTest::addColumn<FeePaymentMode>("mode");
        QTest::addColumn<bool>("termHasStart");
        QTest::addColumn<bool>("yearHasStart");
        QTest::addColumn<OptionalDate>("due");
        QTest::newRow("termly: term start") << FeePaymentMode::termly << true << true << std::optional(kTermStart);
        // The year start is the fallback for a term without a start; with neither date the charge
        // is still made, but without a due date.
        QTest::newRow("termly, undated term: year start")
            << FeePaymentMode::termly << false << true << std::optional(kYearStart);
        QTest::newRow("termly, no dates") << FeePaymentMode::termly << false << false << std::optional<QDate>();
        // The term has a start here too, so this row shows that annual passes over it.
        QTest::newRow("annual: year start") << FeePaymentMode::annual << true << true << std::optional(kYearStart);
    }
    void chargeCarriesTheFeeAndItsDueDate()
    {
        QFETCH(FeePaymentMode, mode);
        QFETCH(bool, termHasStart);
        QFETCH(bool, yearHasStart);
        QFETCH(OptionalDate, due);
        FeeDefinition termFee = fee(u"f1"_s);
        termFee.termId = u"t2"_s;
        termFee.termSequence = 2;
        termFee.termStartsOn = termHasStart ? std::optional(kTermStart) : std::nullopt;
        termFee.yearStartsOn = yearHasStart ? std::optional(kYearStart) : std::nullopt;
        const auto charges = ChargeGenerator::chargesFor({termFee}, mode, pupil(u"A"_s, u"L"_s));
        QCOMPARE(charges.size(), 1);
        const auto& charge = charges.front();
        // The same id as for f1 and s1 above, expected in each row: neither the payment mode nor
        // the dates take part in it.
        QCOMPARE(charge.id, u"f1118012-6ce3-5fde-9ecb-572244c780d8"_s);
        QCOMPARE(charge.studentId, u"s1"_s);
        QCOMPARE(charge.academicYearId, u"y1"_s);
        QCOMPARE(charge.termId, std::optional(u"t2"_s));
        QCOMPARE(charge.amount, qint64(50000));
        QCOMPARE(charge.waivedAmount, qint64(0));
        QCOMPARE(charge.dueDate, due);
        // The year start travels with the charge even when the due date came from the term,
        // because charges are later put in order by it.
        QCOMPARE(charge.yearStartsOn, termFee.yearStartsOn);
        QCOMPARE(charge.termEndsOn, std::optional<QDate>());
        QCOMPARE(charge.termSequence, 2);
        QVERIFY(!charge.voided);
    }
};

// No application object is created. The .moc include after this line is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_APPLESS_MAIN(TestChargeGenerator)
#include "test_charge_generator.moc"
