// Figures rounded to a fixed number of decimals: decimal halves go away from zero, and report figures take a
// nudge of 1e-9 first.
#include "quillora_domain/grading/decimal_rounding.h"
#include "quillora_domain/reportcards/report_computation.h"

#include <QTest>

#include <limits>

using quillora::grading::roundHalfAwayFromZero;
using quillora::grading::roundReportFigure;
namespace computation = quillora::reportcards::ReportComputation;

// Each row runs through both rounding functions, so a row whose last two figures differ shows
// exactly what the nudge changes.
class TestDecimalRounding : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rounding_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("plain");
        QTest::addColumn<double>("report");

        QTest::newRow("2.25 to one") << 2.25 << 1 << 2.3 << 2.3;
        QTest::newRow("-2.25 to one") << -2.25 << 1 << -2.3 << -2.3;
        // The double nearest 1.005 lies slightly below it, yet 1.01 is expected, so the half is
        // judged on the decimal figure and not on the binary value.
        QTest::newRow("1.005 to two") << 1.005 << 2 << 1.01 << 1.01;
        QTest::newRow("-1.005 to two") << -1.005 << 2 << -1.01 << -1.01;
        QTest::newRow("0.15 to one") << 0.15 << 1 << 0.2 << 0.2;
        QTest::newRow("12.25 to one") << 12.25 << 1 << 12.3 << 12.3;
        QTest::newRow("below a half") << 2.2499 << 1 << 2.2 << 2.2;
        // This is the one row where the columns differ: 12.249999999999998 is short of the half,
        // but adding 1e-9 carries it past 12.25 and gives 12.3.
        QTest::newRow("a worked-out half") << 12.249999999999998 << 1 << 12.2 << 12.3;
        // 2.24999999 is 1e-8 short of the half, ten times the nudge, so both functions still round
        // down.
        QTest::newRow("just below the nudge") << 2.24999999 << 1 << 2.2 << 2.2;
        QTest::newRow("whole numbers") << 94.5 << 0 << 95.0 << 95.0;
        QTest::newRow("negative half to whole") << -0.5 << 0 << -1.0 << -1.0;
        // QCOMPARE on doubles is fuzzy but leaves no tolerance against zero, so the result must be
        // exactly zero; either sign of zero passes.
        QTest::newRow("rounds to zero") << -0.04 << 1 << 0.0 << 0.0;
        QTest::newRow("already exact") << 17.0 << 2 << 17.0 << 17.0;
        QTest::newRow("tiny") << 1e-300 << 2 << 0.0 << 0.0;
        QTest::newRow("large stays") << 1e20 << 2 << 1e20 << 1e20;
        QTest::newRow("carries over") << 9.995 << 2 << 10.0 << 10.0;
    }
    void rounding()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(double, plain);
        QFETCH(double, report);
        QCOMPARE(roundHalfAwayFromZero(value, decimals), plain);
        QCOMPARE(roundReportFigure(value, decimals), report);
    }

    void reportRounding()
    {
        QCOMPARE(computation::round1(2.25), 2.3);
        QCOMPARE(computation::round1(-2.25), -2.3);
        QCOMPARE(computation::round2(1.005), 1.01);
        QCOMPARE(computation::round1(12.25), 12.3);
    }

    void notFinite()
    {
        // NaN is unequal to everything, itself included, so it is tested with isnan.
        QVERIFY(std::isnan(roundHalfAwayFromZero(std::numeric_limits<double>::quiet_NaN(), 1)));
        QCOMPARE(
            roundReportFigure(std::numeric_limits<double>::infinity(), 1), std::numeric_limits<double>::infinity());
    }
};

QTEST_GUILESS_MAIN(TestDecimalRounding)
#include "test_decimal_rounding.moc"
