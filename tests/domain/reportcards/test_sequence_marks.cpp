// The marks of one sequence column by its rule, and subject averages over a period.
#include "quillora_domain/reportcards/report_computation.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora::reportcards;
namespace computation = quillora::reportcards::ReportComputation;

using Items = QList<MarkItem>;
using OptionalMark = std::optional<double>;
// Q_DECLARE_METATYPE specialises a Qt template, so these lines stay outside every namespace and
// ahead of the data tables that carry the types.
Q_DECLARE_METATYPE(MarkItem)
Q_DECLARE_METATYPE(Items)
Q_DECLARE_METATYPE(SequenceRule)
Q_DECLARE_METATYPE(OptionalMark)
Q_DECLARE_METATYPE(YearAverageMethod)
Q_DECLARE_METATYPE(SequenceRuleKind)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(QList<PeriodItem>)

namespace {

// The arguments come score first while MarkItem is filled maximum first: scored(8, 10) becomes
// {10, 8, 1}. Swapping the two in the braces would still compile.
MarkItem scored(double score, double maxScore = 20, double weight = 1)
{
    return {maxScore, score, weight};
}

// An empty score is not a score of 0: the rows below skip it while the sequence is open and count
// it as 0 once closed.
MarkItem missing(double maxScore = 20, double weight = 1)
{
    return {maxScore, std::nullopt, weight};
}

// No bestN means no limit on how many tests count, which differs from a bestN of 0.
SequenceRule rule(SequenceRuleKind kind, std::optional<int> bestN = std::nullopt)
{
    return {bestN, kind};
}

// Fills the direct column in rows whose rule works from the tests, so their expected mark comes
// from the tests alone.
const MarkItem kNoDirect = missing();

// Marks compare as doubles do in QCOMPARE, to the precision of the operations that made them.
bool sameMark(const OptionalMark& actual, const OptionalMark& expected)
{
    // Presence is compared first, so two empty marks are equal and neither is dereferenced.
    // qFuzzyCompare is relative and fails when one side is 0 and the other a tiny rounding error,
    // so two values near 0 are accepted by the second test.
    return actual.has_value() == expected.has_value()
        && (!actual || qFuzzyCompare(*actual, *expected) || (qFuzzyIsNull(*actual) && qFuzzyIsNull(*expected)));
}

// 17 significant digits tell any two different doubles apart, so a failure message never shows the
// same number twice.
QString text(const OptionalMark& mark)
{
    return mark ? QString::number(*mark, 'g', 17) : u"none"_s;
}

} // namespace

// A macro rather than a function, because QVERIFY2 returns from the function it stands in and must
// end the test slot itself. Both arguments appear twice in the expansion, so pass expressions
// without side effects.
#define COMPARE_MARK(actual, expected)                                                                                 \
    QVERIFY2(sameMark(actual, expected), qPrintable(text(actual) + u" instead of "_s + text(expected)))

// QTest runs each private slot as a test and calls the slot with the same name plus _data first to
// fill its rows. A renamed slot needs its _data partner renamed too.
class TestSequenceMarks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Values are streamed in the order of the addColumn calls, and each column name must match a
    // QFETCH in ruleMark(). Expected marks are on a scale of 20.
    void ruleMark_data()
    {
        QTest::addColumn<SequenceRule>("rule");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<MarkItem>("direct");
        QTest::addColumn<Items>("tests");
        QTest::addColumn<OptionalMark>("expected");
        const Items three {scored(18), scored(12), scored(15)};

        // The two highest are 18 and 15, and their mean is 16.5.
        QTest::newRow("best 2 of 18, 12, 15")
            << rule(SequenceRuleKind::best, 2) << false << kNoDirect << three << OptionalMark(16.5);
        // A bestN of 0 is raised to 1 instead of giving no mark.
        QTest::newRow("best 0 takes the single best")
            << rule(SequenceRuleKind::best, 0) << false << kNoDirect << three << OptionalMark(18);
        QTest::newRow("best without N: all of them")
            << rule(SequenceRuleKind::best) << false << kNoDirect << three << OptionalMark(15);
        // A bestN beyond the number of tests takes them all: (18 + 12 + 15) / 3 = 15.
        QTest::newRow("best 5 of 3") << rule(SequenceRuleKind::best, 5) << false << kNoDirect << three
                                     << OptionalMark(15);
        // Scores are scaled before they are ranked: 8/10 is 16 on 20 and beats 15, although 8 is
        // the smaller number.
        QTest::newRow("best over different maxima") << rule(SequenceRuleKind::best, 1) << false << kNoDirect
                                                    << Items {scored(8, 10), scored(15)} << OptionalMark(16);
        // (18 + 0) / 2 = 9; while open the same tests would give 18.
        QTest::newRow("best, closed: a missing test is 0")
            << rule(SequenceRuleKind::best) << true << kNoDirect << Items {scored(18), missing()} << OptionalMark(9);
        // With no score to rank, the result is no mark rather than 0.
        QTest::newRow("best of nothing") << rule(SequenceRuleKind::best, 2) << false << kNoDirect << Items {missing()}
                                         << OptionalMark();
        // Points and maxima are added up first: 42 of 60 is 14 on 20. The weights 3 and 0.5 play
        // no part, and the mean of the scaled marks 12 and 15 would be 13.5.
        QTest::newRow("sum of 12/20 and 30/40") << rule(SequenceRuleKind::sum) << false << kNoDirect
                                                << Items {scored(12, 20, 3), scored(30, 40, 0.5)} << OptionalMark(14);
        // The missing test leaves its maximum out too, so 12 of 20 stays 12.
        QTest::newRow("sum skips a missing test") << rule(SequenceRuleKind::sum) << false << kNoDirect
                                                  << Items {scored(12, 20), missing(40)} << OptionalMark(12);
        // Once closed, the maximum of 40 joins the divisor: 12 of 60 is 4 on 20.
        QTest::newRow("sum, closed: the missing test counts") << rule(SequenceRuleKind::sum) << true << kNoDirect
                                                              << Items {scored(12, 20), missing(40)} << OptionalMark(4);
        // A total maximum of 0 cannot be divided by, so there is no mark.
        QTest::newRow("sum without maxima")
            << rule(SequenceRuleKind::sum) << false << kNoDirect << Items {scored(12, 0)} << OptionalMark();
        // The tests are passed but ignored; their mean would be 15.
        QTest::newRow("direct 14/20") << rule(SequenceRuleKind::direct) << false << scored(14) << three
                                      << OptionalMark(14);
        QTest::newRow("direct 8/10 is 16 on 20")
            << rule(SequenceRuleKind::direct) << false << scored(8, 10) << Items {} << OptionalMark(16);
        QTest::newRow("direct with maximum 0")
            << rule(SequenceRuleKind::direct) << false << scored(14, 0) << three << OptionalMark();
        // The tests do not stand in for a missing direct mark.
        QTest::newRow("direct missing, open")
            << rule(SequenceRuleKind::direct) << false << missing() << three << OptionalMark();
        QTest::newRow("direct missing, closed")
            << rule(SequenceRuleKind::direct) << true << missing() << three << OptionalMark(0);
        // (10 + 20) / 2 = 15, whatever the weights 3 and 1 say.
        QTest::newRow("average ignores weights") << rule(SequenceRuleKind::average) << false << kNoDirect
                                                 << Items {scored(10, 20, 3), scored(20, 20, 1)} << OptionalMark(15);
        // The same tests with their weights: (10 × 3 + 20 × 1) / 4 = 12.5.
        QTest::newRow("weighted by weights") << rule(SequenceRuleKind::weighted) << false << kNoDirect
                                             << Items {scored(10, 20, 3), scored(20, 20, 1)} << OptionalMark(12.5);
        // 8/10 becomes 16, and (16 + 12) / 2 = 14. Adding up points as the sum rule does would
        // give 20 of 30, about 13.3.
        QTest::newRow("average over different maxima") << rule(SequenceRuleKind::average) << false << kNoDirect
                                                       << Items {scored(8, 10), scored(12, 20)} << OptionalMark(14);
    }
    void ruleMark()
    {
        // QFETCH declares a local variable named after the column, so inside this slot rule hides
        // the helper function.
        QFETCH(SequenceRule, rule);
        QFETCH(bool, closed);
        QFETCH(MarkItem, direct);
        QFETCH(Items, tests);
        QFETCH(OptionalMark, expected);
        COMPARE_MARK(computation::ruleMark(rule, closed, direct, tests, 20), expected);
    }

    void sequenceMark_data()
    {
        QTest::addColumn<Items>("items");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<OptionalMark>("expected");
        QTest::newRow("one test on 10") << Items {scored(8, 10)} << false << OptionalMark(16);
        // (10 × 1 + 16 × 3) / 4 = 14.5.
        QTest::newRow("weights") << Items {scored(10, 20, 1), scored(16, 20, 3)} << false << OptionalMark(14.5);
        // A maximum of 0 cannot be scaled and a weight of 0 adds nothing, so only the 15 remains.
        QTest::newRow("no maximum, no weight skipped")
            << Items {scored(10, 0), scored(10, 20, 0), scored(15)} << false << OptionalMark(15);
        QTest::newRow("missing skipped while open") << Items {missing(), scored(15)} << false << OptionalMark(15);
        // The missing test keeps its weight of 1: (0 + 15) / 2 = 7.5.
        QTest::newRow("missing counts 0 when closed") << Items {missing(), scored(15)} << true << OptionalMark(7.5);
        QTest::newRow("nothing") << Items {missing()} << false << OptionalMark();
        // Closing turns even a column without scores into a mark of 0, where the open row above
        // has none.
        QTest::newRow("closed, no score at all") << Items {missing()} << true << OptionalMark(0);
    }
    void sequenceMark()
    {
        QFETCH(Items, items);
        QFETCH(bool, closed);
        QFETCH(OptionalMark, expected);
        COMPARE_MARK(computation::sequenceMark(items, closed, 20), expected);
    }

    void ruleNames_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<SequenceRuleKind>("kind");
        QTest::newRow("direct") << std::optional(u"direct"_s) << SequenceRuleKind::direct;
        QTest::newRow("average") << std::optional(u"average"_s) << SequenceRuleKind::average;
        QTest::newRow("weighted") << std::optional(u"weighted"_s) << SequenceRuleKind::weighted;
        QTest::newRow("sum") << std::optional(u"sum"_s) << SequenceRuleKind::sum;
        QTest::newRow("best") << std::optional(u"best"_s) << SequenceRuleKind::best;
        QTest::newRow("NULL counts as direct") << std::optional<QString>() << SequenceRuleKind::direct;
        // Names are matched by case, so the capital B makes this an unknown name.
        QTest::newRow("unknown counts as direct") << std::optional(u"Best"_s) << SequenceRuleKind::direct;
    }
    // A rule is stored by its name and read back from it.
    void ruleNames()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(SequenceRuleKind, kind);
        QCOMPARE(sequenceRuleKindNamed(stored), kind);
        // The NULL and "Best" rows both read as direct, whose name is "direct", so they cannot
        // give back what was stored and are left out of the return trip.
        if (stored && *stored != u"Best"_s)
            QCOMPARE(sequenceRuleName(kind), *stored);
    }

    void periodAverage_data()
    {
        QTest::addColumn<QList<PeriodItem>>("items");
        QTest::addColumn<YearAverageMethod>("method");
        QTest::addColumn<OptionalMark>("expected");
        // Covers a term with two marks, a term without any, and a term with unequal weights whose
        // 20 has weight 0.
        const QList<PeriodItem> year {{12, u"t1"_s, 1}, {14, u"t1"_s, 1}, {std::nullopt, u"t2"_s, 1}, {10, u"t3"_s, 2},
            {16, u"t3"_s, 1}, {20, u"t3"_s, 0}};
        // Terms are ignored: (12 + 14 + 10 × 2 + 16) / 5 = 12.4. The empty mark adds neither value
        // nor weight.
        QTest::newRow("all sequences") << year << YearAverageMethod::allSequences << OptionalMark(12.4);
        // t1 gives 13 and t3 gives (10 × 2 + 16) / 3 = 12. t2 has no mark and is not counted as a
        // term, so the mean is 25 / 2 = 12.5.
        QTest::newRow("mean of terms") << year << YearAverageMethod::meanOfTerms << OptionalMark(12.5);
        // One item lacks a mark and the other lacks weight, so the term has no average and neither
        // has the year.
        QTest::newRow("nothing counts") << QList<PeriodItem> {{std::nullopt, u"t1"_s, 1}, {15, u"t1"_s, 0}}
                                        << YearAverageMethod::meanOfTerms << OptionalMark();
    }
    void periodAverage()
    {
        QFETCH(QList<PeriodItem>, items);
        QFETCH(YearAverageMethod, method);
        QFETCH(OptionalMark, expected);
        COMPARE_MARK(computation::periodAverage(items, method), expected);
    }
};

// Runs on a QCoreApplication, so no display is needed. The .moc include follows because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSequenceMarks)
#include "test_sequence_marks.moc"
