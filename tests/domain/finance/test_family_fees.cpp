// Which of a school's fees a child is billed for: published fees of the child's own school, for everybody, for the
// child's level or targeted at the child's class.
#include "quillora_domain/finance/family_fees.h"

#include <QTest>

using namespace Qt::StringLiterals;
using quillora::finance::ChildPlacement;
using quillora::finance::FamilyFee;
using quillora::finance::FamilyFeeTarget;
using quillora::finance::FeeApplicability;

Q_DECLARE_METATYPE(FamilyFee)
Q_DECLARE_METATYPE(ChildPlacement)

namespace {

constexpr std::nullopt_t noValue = std::nullopt;

// The id doubles as the name, and the defaults give a published fee of school A, so a row spells
// out only what departs from that.
FamilyFee fee(const QString& id, std::optional<QString> level, bool published = true, const QString& school = u"A"_s)
{
    return {id, id, 1000000, std::move(level), school, published};
}

// The members are school, class and level, in that order; the second child has a school but
// neither class nor level.
const ChildPlacement kFormOneChild {u"A"_s, u"1a"_s, u"L1"_s};
const ChildPlacement kClasslessChild {u"A"_s, noValue, noValue};

// Targets are pairs of fee id and class, kept apart from the fees and matched by fee id, so the
// ids in the rows below must be spelled as they are here.
const QList<FamilyFeeTarget> kTargets {{u"targetedOther"_s, u"2b"_s}, {u"targetedMine"_s, u"1a"_s},
    {u"levelledTargeted"_s, u"2b"_s}, {u"unreadTarget"_s, noValue}};

} // namespace

class TestFamilyFees : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void whichFeesApply_data()
    {
        QTest::addColumn<FamilyFee>("fee");
        QTest::addColumn<ChildPlacement>("child");
        QTest::addColumn<bool>("applies");
        QTest::newRow("for everybody") << fee(u"all"_s, noValue) << kFormOneChild << true;
        QTest::newRow("the child's level") << fee(u"l1"_s, u"L1"_s) << kFormOneChild << true;
        QTest::newRow("another level") << fee(u"l2"_s, u"L2"_s) << kFormOneChild << false;
        // The level match is enough: the target at class 2b does not take the fee away from a
        // child in 1a.
        QTest::newRow("the child's level, targeted at another class")
            << fee(u"levelledTargeted"_s, u"L1"_s) << kFormOneChild << true;
        QTest::newRow("no level, targeted at the child's class")
            << fee(u"targetedMine"_s, noValue) << kFormOneChild << true;
        QTest::newRow("no level, targeted at another class")
            << fee(u"targetedOther"_s, noValue) << kFormOneChild << false;
        // A target that names no class still makes the fee a targeted one, so it does not turn
        // into a fee for everybody.
        QTest::newRow("no level, a target without a class")
            << fee(u"unreadTarget"_s, noValue) << kFormOneChild << false;
        QTest::newRow("classless child, fee for everybody") << fee(u"all"_s, noValue) << kClasslessChild << true;
        // The same fee is refused for the child in 1a above. With no class to compare, the target
        // does not rule it out.
        QTest::newRow("classless child, fee without a level but targeted")
            << fee(u"targetedOther"_s, noValue) << kClasslessChild << true;
        // A missing level matches no level, unlike the missing class in the row above.
        QTest::newRow("classless child, a levelled fee") << fee(u"l1"_s, u"L1"_s) << kClasslessChild << false;
        QTest::newRow("not published yet") << fee(u"all"_s, noValue, false) << kFormOneChild << false;
        QTest::newRow("another school's fee at the same level")
            << fee(u"l1"_s, u"L1"_s, true, u"B"_s) << kFormOneChild << false;
        // A missing school on either side refuses the fee, even where it would otherwise be for
        // everybody; the next row shows it for the child.
        QTest::newRow("a fee of no school")
            << FamilyFee {u"x"_s, {}, 10, noValue, noValue, true} << kFormOneChild << false;
        QTest::newRow("a child of no school")
            << FamilyFee {u"all"_s, {}, 10, noValue, u"A"_s, true} << ChildPlacement {} << false;
    }

    void whichFeesApply()
    {
        QFETCH(FamilyFee, fee);
        QFETCH(ChildPlacement, child);
        QFETCH(bool, applies);
        QCOMPARE(FeeApplicability(kTargets).applies(fee, child), applies);
    }

    void theBilledTotalKeepsCents()
    {
        // The L2 fee in the middle is left out, and the other two add up to 10000050 + 2000000 =
        // 12000050 cents. The odd 50 cents would show any rounding to whole units.
        const QList<FamilyFee> fees {{u"t"_s, u"Tuition"_s, 10000050, noValue, u"A"_s, true}, fee(u"l2"_s, u"L2"_s),
            {u"u"_s, u"Uniform"_s, 2000000, u"L1"_s, u"A"_s, true}};
        const FeeApplicability rule(kTargets);
        const QList<FamilyFee> billed = rule.applying(fees, kFormOneChild);
        QCOMPARE(billed.size(), 2);
        // The fees that apply keep the order of the list they came from.
        QCOMPARE(billed[0].name, u"Tuition"_s);
        QCOMPARE(FeeApplicability::totalOf(billed), 12000050);
    }
};

QTEST_GUILESS_MAIN(TestFamilyFees)
#include "test_family_fees.moc"
