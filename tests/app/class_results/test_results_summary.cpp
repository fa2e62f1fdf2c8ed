// The fold of the class results summary: ranks, pass counts and rates, the best pupils and those who need
// support, per class and over the scope.
#include "features/class_results/domain/results_summary.h"
#include "features/class_results/presentation/pupil_line.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora::class_results;

namespace {

// One class "<id>" whose pupils "<id>-<n>" have these averages, each from one card.
ClassTotals classOf(const QString& id, const QList<double>& averages)
{
    // Ids such as "a-0" and "low-1" stay distinct across classes as long as the class ids differ,
    // so a fold over several classes never merges two pupils by accident.
    ClassTotals totals {id, u"Class "_s + id, u"Level"_s, {}, {}};
    for (qsizetype i = 0; i < averages.size(); ++i)
        totals.add(id + u'-' + QString::number(i), u"Pupil "_s + QString::number(i), averages[i]);
    return totals;
}

// Keeps the order of the results, so comparing the returned list checks the sorting as well as the
// values.
QList<double> averagesOf(const QList<PupilResult>& results)
{
    QList<double> averages;
    for (const PupilResult& result : results)
        averages.append(result.average);
    return averages;
}

QList<int> ranksOf(const QList<PupilResult>& results)
{
    QList<int> ranks;
    for (const PupilResult& result : results)
        ranks.append(result.rank);
    return ranks;
}

// rising(11) gives 5.0 to 15.0 in ascending order, so the weakest pupils come first in the input
// and the fold has to reorder them for the top list.
QList<double> rising(int count)
{
    QList<double> averages;
    for (int i = 0; i < count; ++i)
        averages.append(5.0 + i);
    return averages;
}

} // namespace

class TestResultsSummary : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A rank is one more than the number of pupils with a higher average: 14.0 is 1, both 12.0
    // share 2, and 9.5 is 4 because three pupils are ahead. The sum 47.5 over 4 pupils gives
    // 11.875, and 3 passes out of 4 give 75.
    void ranksCompeteAndPassesCountFromTen()
    {
        const ResultsSummary summary = foldSummary({classOf(u"a"_s, {12.0, 9.5, 14.0, 12.0})});
        QCOMPARE(averagesOf(summary.top), (QList<double> {14.0, 12.0, 12.0, 9.5}));
        QCOMPARE(ranksOf(summary.top), (QList<int> {1, 2, 2, 4}));
        QCOMPARE(summary.counted, 4);
        QCOMPARE(summary.passing, 3);
        QCOMPARE(passRate(summary), 75);
        QCOMPARE(summary.schoolAverage, 11.875);
        // The text has one decimal, rounded, and a whole number keeps its ".0".
        QCOMPARE(averageText(summary.schoolAverage), u"11.9"_s);
        QCOMPARE(averageText(10.0), u"10.0"_s);
        // Exactly 10 passes.
        QCOMPARE(foldSummary({classOf(u"a"_s, {10.0, 9.99})}).passing, 1);
    }

    // Ten pupils give an empty support list. With eleven, averages 5.0 to 15.0, the top five are
    // 15.0 to 11.0 and the bottom five 5.0 to 9.0, weakest first, so 10.0 is in neither list.
    void needsSupportOnlyAboveTenPupils_data()
    {
        QTest::addColumn<int>("pupils");
        QTest::addColumn<QList<double>>("bottom");
        QTest::newRow("10 pupils") << 10 << QList<double> {};
        QTest::newRow("11 pupils") << 11 << QList<double> {5.0, 6.0, 7.0, 8.0, 9.0};
    }
    void needsSupportOnlyAboveTenPupils()
    {
        QFETCH(int, pupils);
        QFETCH(QList<double>, bottom);
        const ResultsSummary summary = foldSummary({classOf(u"a"_s, rising(pupils))});
        QCOMPARE(averagesOf(summary.bottom), bottom);
        QCOMPARE(summary.top.size(), 5);
        QCOMPARE(summary.classes.size(), 1);
        // With a single class in scope, its own support list must equal that of the whole scope.
        QCOMPARE(averagesOf(summary.classes.first().bottom), bottom);
        QCOMPARE(summary.classes.first().students, pupils);
    }

    // The pupils are ranked together as 15, 11, 9, 8, so class low holds ranks 3 and 4 instead of
    // starting again at 1. Class high averages (15 + 11) / 2 = 13 against 8.5, and so comes first
    // although it was passed second.
    void classesKeepScopeRanksAndSortByAverage()
    {
        const ResultsSummary summary
            = foldSummary({classOf(u"low"_s, {8.0, 9.0}), classOf(u"high"_s, {15.0, 11.0}), classOf(u"none"_s, {})});
        QCOMPARE(summary.classes.size(), 2); // a class without cards is not listed
        QCOMPARE(summary.classes[0].subClassId, u"high"_s);
        QCOMPARE(summary.classes[0].average, 13.0);
        QCOMPARE(summary.classes[1].subClassId, u"low"_s);
        QCOMPARE(ranksOf(summary.classes[1].top), (QList<int> {3, 4}));
        QCOMPARE(summary.classes[1].top.first().className, u"Class low"_s);
    }

    // Both pupils at 16.5 share rank 1 and are both returned. A summary without pupils yields an
    // empty list.
    void tiedBestPupilsAreAllValedictorians()
    {
        const ResultsSummary summary = foldSummary({classOf(u"a"_s, {16.5, 12.0, 16.5})});
        const QList<PupilResult> best = valedictorians(summary);
        QCOMPARE(best.size(), 2);
        QCOMPARE(ranksOf(best), (QList<int> {1, 1}));
        QVERIFY(valedictorians(ResultsSummary()).isEmpty());
    }

    // 99 of 200 is exactly 49.5 and goes up to 50, while 247 of 500 is 49.4 and goes down to 49.
    // With nobody counted the rate is 0, which keeps the division by zero out.
    void passRateRoundsHalvesUp_data()
    {
        QTest::addColumn<int>("passing");
        QTest::addColumn<int>("counted");
        QTest::addColumn<int>("rate");
        QTest::newRow("49.5 %") << 99 << 200 << 50;
        QTest::newRow("49.4 %") << 247 << 500 << 49;
        QTest::newRow("two thirds") << 2 << 3 << 67;
        QTest::newRow("nobody") << 0 << 0 << 0;
    }
    void passRateRoundsHalvesUp()
    {
        QFETCH(int, passing);
        QFETCH(int, counted);
        QFETCH(int, rate);
        // The other fields keep their defaults, so the rate has to come from these two counts
        // alone.
        ResultsSummary summary;
        summary.passing = passing;
        summary.counted = counted;
        QCOMPARE(passRate(summary), rate);
    }

    // Cards are gathered by pupil id: "both" has 12 and 15, hence 13.5, and two pupils are counted
    // although three cards were added. The name given with the first card stays when a later card
    // carries another.
    void aPupilIsAveragedOverTheirOwnCards()
    {
        ClassTotals totals {u"a"_s, u"Form 1A"_s, u"Form 1"_s, {}, {}};
        totals.add(u"both"_s, u"Ada Both"_s, 12.0);
        totals.add(u"one"_s, u"Ben One"_s, 9.0);
        totals.add(u"both"_s, u"renamed"_s, 15.0);
        const ResultsSummary summary = foldSummary({totals});
        QCOMPARE(summary.counted, 2);
        QCOMPARE(summary.top[0].studentId, u"both"_s);
        QCOMPARE(summary.top[0].average, 13.5);
        QCOMPARE(summary.top[0].name, u"Ada Both"_s);
        QCOMPARE(summary.top[1].average, 9.0);
        // Folding no classes at all gives the same value as a default summary.
        QCOMPARE(foldSummary({}), ResultsSummary());
    }
};

QTEST_MAIN(TestResultsSummary)
#include "test_results_summary.moc"
