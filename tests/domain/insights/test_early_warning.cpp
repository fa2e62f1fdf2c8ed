// The early-warning model: the half-point cut of the attendance and average factors, the cap of failing subjects,
// the level thresholds, the order of the reasons and the cohort's order.
#include "quillora_domain/insights/early_warning.h"

#include <QTest>

using namespace Qt::StringLiterals;
using quillora::insights::earlyWarningModel;
using quillora::insights::RiskFactor;
using quillora::insights::RiskLevel;
using quillora::insights::StudentRiskInput;
using quillora::insights::StudentRiskScore;

// QTest keeps each cell of a row as a QVariant, so the column types that Qt does not know have to
// be registered.
Q_DECLARE_METATYPE(RiskLevel)
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// Typed as the optional itself, because the type streamed into a row must match its column
// exactly; std::nullopt has a type of its own.
constexpr std::optional<double> none = std::nullopt;

// Makes an input with a fixed id and name, so that a test varies the three signals alone. A test
// that needs to tell pupils apart has to set the ids afterwards.
StudentRiskInput pupil(std::optional<double> rate, std::optional<double> average, int failing)
{
    return StudentRiskInput {.studentId = u"s1"_s,
        .displayName = u"Ada Ngo"_s,
        .attendanceRate = rate,
        .average = average,
        .failingSubjects = failing};
}

QStringList texts(const QList<RiskFactor>& factors)
{
    QStringList result;
    for (const RiskFactor& factor : factors)
        result << factor.toString();
    return result;
}

} // namespace

class TestEarlyWarning : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The expected scores follow three parts. Attendance gives (0.9 - rate) / 0.9 * 40, the
    // average gives (10 - average) / 10 * 40, and failing subjects give 5 each up to 20, so the
    // highest total is 100. A missing signal adds nothing.
    void scoresThePupilsSignals_data()
    {
        QTest::addColumn<std::optional<double>>("rate");
        QTest::addColumn<std::optional<double>>("average");
        QTest::addColumn<int>("failing");
        QTest::addColumn<double>("score");
        QTest::addColumn<RiskLevel>("level");
        QTest::addColumn<QStringList>("factors");
        const QStringList noFactor;
        QTest::newRow("no signal at all") << none << none << 0 << 0.0 << RiskLevel::low << noFactor;
        QTest::newRow("attendance at the threshold")
            << std::optional(0.9) << none << 0 << 0.0 << RiskLevel::low << noFactor;
        // 0.01 / 0.9 * 40 = 0.44 is below half a point, so the factor is dropped from the score as
        // well as from the list of reasons.
        QTest::newRow("attendance 0.89: 0.44 points, under the cut")
            << std::optional(0.89) << none << 0 << 0.0 << RiskLevel::low << noFactor;
        // The text rounds what the score keeps exact: 88.8% is shown as 89% and 0.53 points as +1.
        QTest::newRow("attendance 0.888: 0.53 points, a factor")
            << std::optional(0.888) << none << 0 << (0.9 - 0.888) / 0.9 * 40 << RiskLevel::low
            << QStringList {u"Attendance 89% (below 90%) (+1)"_s};
        QTest::newRow("attendance 0.72") << std::optional(0.72) << none << 0 << 8.0 << RiskLevel::low
                                         << QStringList {u"Attendance 72% (below 90%) (+8)"_s};
        QTest::newRow("attendance 0: the whole weight") << std::optional(0.0) << none << 0 << 40.0 << RiskLevel::medium
                                                        << QStringList {u"Attendance 0% (below 90%) (+40)"_s};
        // The points are worked out as if the rate were 0, which stops them at 40, but the text
        // still shows the rate as it was given.
        QTest::newRow("attendance below 0 counts as 0") << std::optional(-0.5) << none << 0 << 40.0 << RiskLevel::medium
                                                        << QStringList {u"Attendance -50% (below 90%) (+40)"_s};
        QTest::newRow("attendance above 1") << std::optional(1.2) << none << 0 << 0.0 << RiskLevel::low << noFactor;
        QTest::newRow("average at the pass mark")
            << none << std::optional(10.0) << 0 << 0.0 << RiskLevel::low << noFactor;
        QTest::newRow("average 9.88: 0.48 points, under the cut")
            << none << std::optional(9.88) << 0 << 0.0 << RiskLevel::low << noFactor;
        // 0.13 / 10 * 40 = 0.52 passes the cut that 0.48 misses in the row above.
        QTest::newRow("average 9.87: 0.52 points, a factor")
            << none << std::optional(9.87) << 0 << 0.52 << RiskLevel::low
            << QStringList {u"Average 9.9/20 (below pass) (+1)"_s};
        QTest::newRow("average 7.5") << none << std::optional(7.5) << 0 << 10.0 << RiskLevel::low
                                     << QStringList {u"Average 7.5/20 (below pass) (+10)"_s};
        QTest::newRow("one failing subject has no cut")
            << none << none << 1 << 5.0 << RiskLevel::low << QStringList {u"1 failing subject (+5)"_s};
        // Six times 5 would be 30 and medium; the cap holds it at 20 and low. The text still
        // counts all six subjects.
        QTest::newRow("six failing subjects alone: the cap")
            << none << none << 6 << 20.0 << RiskLevel::low << QStringList {u"6 failing subjects (+20)"_s};
        // 0.3 / 0.9 * 40 = 13.33, 4 / 10 * 40 = 16 and 3 * 5 = 15 make 44.33. The reasons are
        // listed by points, highest first, which puts attendance last.
        QTest::newRow("(0.6, 6, 3): medium, average first")
            << std::optional(0.6) << std::optional(6.0) << 3 << 16 + 15 + 40.0 / 3 << RiskLevel::medium
            << QStringList {u"Average 6.0/20 (below pass) (+16)"_s, u"3 failing subjects (+15)"_s,
                   u"Attendance 60% (below 90%) (+13)"_s};
        QTest::newRow("(0.3, 4, 4): high")
            << std::optional(0.3) << std::optional(4.0) << 4 << 80.0 / 3 + 24 + 20 << RiskLevel::high
            << QStringList {u"Attendance 30% (below 90%) (+27)"_s, u"Average 4.0/20 (below pass) (+24)"_s,
                   u"4 failing subjects (+20)"_s};
        // 20 for the average plus 10 for two subjects lands on the bound, which belongs to medium.
        QTest::newRow("exactly 30 is medium")
            << none << std::optional(5.0) << 2 << 30.0 << RiskLevel::medium
            << QStringList {u"Average 5.0/20 (below pass) (+20)"_s, u"2 failing subjects (+10)"_s};
        // 40 for attendance plus the capped 20 lands on the bound of high, which is inclusive too.
        QTest::newRow("exactly 60 is high")
            << std::optional(0.0) << none << 4 << 60.0 << RiskLevel::high
            << QStringList {u"Attendance 0% (below 90%) (+40)"_s, u"4 failing subjects (+20)"_s};
        // Both factors are worth 20, so sorting by points must leave them in the order in which
        // they were worked out.
        QTest::newRow("equal points keep the order average, failing")
            << none << std::optional(5.0) << 4 << 40.0 << RiskLevel::medium
            << QStringList {u"Average 5.0/20 (below pass) (+20)"_s, u"4 failing subjects (+20)"_s};
        // Attendance and average tie at 40, which fixes the remaining part of that order:
        // attendance comes before the average.
        QTest::newRow("the worst of everything is 100")
            << std::optional(0.0) << std::optional(0.0) << 9 << 100.0 << RiskLevel::high
            << QStringList {u"Attendance 0% (below 90%) (+40)"_s, u"Average 0.0/20 (below pass) (+40)"_s,
                   u"9 failing subjects (+20)"_s};
    }

    void scoresThePupilsSignals()
    {
        QFETCH(std::optional<double>, rate);
        QFETCH(std::optional<double>, average);
        QFETCH(int, failing);
        QFETCH(double, score);
        QFETCH(RiskLevel, level);
        QFETCH(QStringList, factors);
        const StudentRiskScore result = earlyWarningModel.score(pupil(rate, average, failing));
        // An absolute tolerance is used because the fuzzy comparison of QCOMPARE allows no
        // difference at all when the expected score is 0. The message prints 17 digits so that a
        // small error can be seen.
        QVERIFY2(qAbs(result.score - score) < 1e-9, qPrintable(QString::number(result.score, 'g', 17)));
        QCOMPARE(result.level, level);
        QCOMPARE(texts(result.factors), factors);
        QCOMPARE(result.studentId, u"s1"_s);
        QCOMPARE(result.displayName, u"Ada Ngo"_s);
    }

    void theFactorsPointsAreNotRounded()
    {
        const StudentRiskScore result = earlyWarningModel.score(pupil(0.6, 6.0, 3));
        // 16 + 15 + 13.33 = 44.33, so a hundred times the score rounds to 4433. A score put
        // together from rounded points would give 4400.
        QCOMPARE(qRound(result.score * 100), 4433);
        QCOMPARE(result.factors.size(), 3);
        // The label leaves out the points, which toString adds at the end as (+16).
        QCOMPARE(result.factors.at(0).label, u"Average 6.0/20 (below pass)"_s);
        QVERIFY(qAbs(result.factors.at(2).points - 40.0 / 3) < 1e-9);
    }

    void levelsHaveFixedEnglishLabels()
    {
        using quillora::insights::riskLevelLabel;
        QCOMPARE(QStringList({riskLevelLabel(RiskLevel::low), riskLevelLabel(RiskLevel::medium),
                     riskLevelLabel(RiskLevel::high)}),
            QStringList({u"Low"_s, u"Medium"_s, u"High"_s}));
    }

    void aCohortComesHighestFirst()
    {
        // An empty cohort gives an empty list.
        QVERIFY(earlyWarningModel.scoreCohort({}).isEmpty());
        // These inputs score 5, 70.67, 0 and 44.33 in turn.
        QList<StudentRiskInput> inputs {
            pupil(none, none, 1), pupil(0.3, 4.0, 4), pupil(none, none, 0), pupil(0.6, 6.0, 3)};
        // All four inputs carry the id s1, so each is renamed to its position, which lets the
        // order of the result be read from the ids.
        for (qsizetype i = 0; i < inputs.size(); ++i)
            inputs[i].studentId = QString::number(i);
        const QList<StudentRiskScore> scores = earlyWarningModel.scoreCohort(inputs);
        QStringList order;
        for (const StudentRiskScore& score : scores)
            order << score.studentId;
        // 70.67, 44.33, 5 and 0 are the scores of positions 1, 3, 0 and 2.
        QCOMPARE(order, QStringList({u"1"_s, u"3"_s, u"0"_s, u"2"_s}));
    }
};

QTEST_GUILESS_MAIN(TestEarlyWarning)
#include "test_early_warning.moc"
