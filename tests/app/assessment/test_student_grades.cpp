// The grade browser's rules: grouping a pupil's marks by subject on the grading scale, the class standing, the
// figures it writes, the pupils a search lists and who may look pupils up.
#include "features/assessment/domain/grades_viewer.h"
#include "features/assessment/domain/student_grades.h"
#include "features/assessment/presentation/student_grades_panel.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::assessment;

using OptionalReal = std::optional<double>;
// Test data columns keep their values in Qt's meta-type system, which has to know the type. The
// alias also shortens the expectations: OptionalReal(16) is a figure, OptionalReal() is no figure
// at all.
Q_DECLARE_METATYPE(OptionalReal)

namespace {

// Takes the maximum before the score and puts the term last, unlike GradeRow itself, so that a
// test can leave out the assessment and the term when they do not matter.
GradeRow row(const QString& subject, std::optional<double> max, std::optional<double> score,
    const QString& assessment = u"Test"_s, const QString& term = u"T1"_s)
{
    return GradeRow {subject, term, assessment, max, score};
}

} // namespace

// Every test here calls the rules directly on values made by hand; no panel is built and no
// database is opened.
class TestStudentGrades : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A subject's maximum is its last row's; every score is brought to the scale of 20 before it is averaged.
    void marksAreGroupedBySubjectOnTheScale()
    {
        // The subjects are interleaved on purpose: the summaries must come out in the order in
        // which each subject first appears, Maths, English, Art, with later rows joining the group
        // already there.
        const QList<SubjectSummary> summaries = groupMarks({
            row(u"Maths"_s, 20, 14, u"Quiz"_s),
            row(u"English"_s, std::nullopt, 9),
            row(u"Maths"_s, 10, 8, u"Test"_s, u"T2"_s),
            row(u"English"_s, 20, std::nullopt, u"Essay"_s),
            row(u"Art"_s, 20, std::nullopt),
        });
        QCOMPARE(summaries.size(), 3);
        const SubjectSummary& maths = summaries[0];
        QCOMPARE(maths.subject, u"Maths"_s);
        QCOMPARE(maths.max, 10.0);
        QCOMPARE(maths.marks.size(), 2);
        QCOMPARE(maths.marks[1].score, OptionalReal(16)); // 8 out of 10
        // 14 out of 20 stays 14 and 8 out of 10 becomes 16, so the mean is 15; averaging the raw
        // scores would give 11.
        QCOMPARE(maths.average, OptionalReal(15));
        QCOMPARE(termAverage(maths, u"T2"_s), OptionalReal(16));
        // A term without rows has no average, which is not the same as an average of zero.
        QCOMPARE(termAverage(maths, u"T3"_s), OptionalReal());
        const SubjectSummary& english = summaries[1];
        QCOMPARE(english.marks[0].score, OptionalReal(9)); // no maximum reads as 20
        QCOMPARE(english.average, OptionalReal(9)); // the unmarked essay does not count
        QCOMPARE(scoreOf(english, u"Essay"_s), OptionalReal());
        QCOMPARE(summaries[2].average, OptionalReal());
        // "Test" occurs in all three subjects but is listed once, at the place where it is first
        // met.
        QCOMPARE(assessmentNames(summaries), (QStringList {u"Quiz"_s, u"Test"_s, u"Essay"_s}));
    }

    void theStandingRanksTheClass_data()
    {
        QTest::addColumn<QString>("pupil");
        QTest::addColumn<int>("rank");
        QTest::newRow("first") << u"a"_s << 1;
        QTest::newRow("tied second") << u"b"_s << 2;
        QTest::newRow("tied second too") << u"c"_s << 2;
        // Three pupils stand above d, so the tie uses up the third place and the next rank is 4.
        QTest::newRow("fourth after the tie") << u"d"_s << 4;
    }
    void theStandingRanksTheClass()
    {
        QFETCH(QString, pupil);
        QFETCH(int, rank);
        StandingTally tally;
        // Added in neither rank nor name order, so the ranks can only come from comparing the
        // averages.
        tally.add(u"d"_s, 12.5);
        tally.add(u"b"_s, 14.0);
        tally.add(u"a"_s, 15.2);
        tally.add(u"c"_s, 14.0);
        const std::optional<ClassStanding> standing = tally.standingOf(pupil);
        // QVERIFY leaves the function when it fails, so the dereferences below are not reached
        // without a standing.
        QVERIFY(standing);
        QCOMPARE(standing->rank, rank);
        QCOMPARE(standing->classSize, 4);
        // (12.5 + 14.0 + 15.2 + 14.0) / 4 = 13.925, compared loosely because the sum is made in
        // floating point.
        QVERIFY(qFuzzyCompare(standing->classAverage, 13.925));
        QVERIFY(!tally.standingOf(u"absent"_s));
    }

    // Over two terms a pupil is ranked by the mean of the terms they have a card in.
    void severalTermsRankTheMeanOfTheTermsHeld()
    {
        // The two entries of a merge into one pupil with (10 + 14) / 2 = 12, below b's 13. The
        // class average is the mean of the pupils, (12 + 13) / 2 = 12.5; a mean of the three
        // entries would be 12.33.
        StandingTally tally;
        tally.add(u"a"_s, 10);
        tally.add(u"b"_s, 13);
        tally.add(u"a"_s, 14);
        QCOMPARE(tally.standingOf(u"a"_s)->studentAverage, 12.0);
        QCOMPARE(tally.standingOf(u"a"_s)->rank, 2);
        QCOMPARE(tally.standingOf(u"b"_s)->classAverage, 12.5);
    }

    void figuresAreWrittenWithOneDecimal_data()
    {
        QTest::addColumn<OptionalReal>("value");
        QTest::addColumn<QString>("figure");
        QTest::newRow("none") << OptionalReal() << QString();
        QTest::newRow("whole") << OptionalReal(15) << u"15"_s;
        QTest::newRow("one decimal") << OptionalReal(12.5) << u"12.5"_s;
        // 12.25 has an exact binary form, so this is a true half; rounding halves to the even
        // digit would give 12.2.
        QTest::newRow("half away from zero") << OptionalReal(12.25) << u"12.3"_s;
        // Whether the decimal is dropped depends on the value before rounding: 15 is written "15",
        // while 14.96 keeps its decimal.
        QTest::newRow("rounds up to a whole") << OptionalReal(14.96) << u"15.0"_s;
    }
    void figuresAreWrittenWithOneDecimal()
    {
        QFETCH(OptionalReal, value);
        QFETCH(QString, figure);
        QCOMPARE(gradeFigure(value), figure);
    }

    void differencesCarryTheirSign_data()
    {
        QTest::addColumn<double>("difference");
        QTest::addColumn<QString>("text");
        QTest::newRow("up") << 1.26 << u"+1.3"_s;
        QTest::newRow("level") << 0.0 << u"+0.0"_s;
        QTest::newRow("down") << -0.8 << u"-0.8"_s;
        // The sign is that of the unrounded difference, so -0.04 keeps its minus although its
        // digits round to zero.
        QTest::newRow("just below") << -0.04 << u"-0.0"_s;
    }
    void differencesCarryTheirSign()
    {
        QFETCH(double, difference);
        QFETCH(QString, text);
        QCOMPARE(gradeDelta(difference), text);
    }

    void aPupilsDetailsLeaveOutWhatIsMissing_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("details");
        QTest::newRow("both") << u"F1-001"_s << u"Form 1A"_s << u"F1-001  ·  Form 1A"_s;
        QTest::newRow("no code") << QString() << u"Form 1A"_s << u"Form 1A"_s;
        QTest::newRow("neither") << QString() << QString() << QString();
    }
    void aPupilsDetailsLeaveOutWhatIsMissing()
    {
        QFETCH(QString, code);
        QFETCH(QString, className);
        QFETCH(QString, details);
        // The pupil is filled in the order id, name, code, class; the name is not part of the
        // details.
        QCOMPARE(pupilDetails({u"p"_s, u"Ada Abena"_s, code, className}), details);
    }

    void aSearchListsAtMostEightPupils()
    {
        QList<GradePupil> pupils;
        // Twenty names contain "Ngono", more than the limit of eight, so the cut is really
        // exercised.
        for (int i = 0; i < 20; ++i)
            pupils.append({u"p%1"_s.arg(i), u"Pupil Ngono %1"_s.arg(i), u"C-%1"_s.arg(i), u"Form 1"_s});
        // The one pupil whose code contains "ng-7"; the name matches none of the searches, so
        // finding this row proves that codes are searched too.
        pupils.append({u"x"_s, u"Other Name"_s, u"NG-77"_s, {}});
        // The spaces around the query and its letter case must not matter.
        QCOMPARE(matchingPupils(pupils, u"  ngONO "_s, StudentGradesPanel::mostMatches).size(), 8);
        QCOMPARE(matchingPupils(pupils, u"ngono"_s, 8).first().id, u"p0"_s);
        QCOMPARE(matchingPupils(pupils, u"ng-7"_s, 8).size(), 1); // by code
        // A blank query lists nobody, although an empty text is contained in every name.
        QVERIFY(matchingPupils(pupils, u"   "_s, 8).isEmpty());
        QVERIFY(matchingPupils(pupils, u"zzz"_s, 8).isEmpty());
    }

    void theRolesDecideWhomOneMayLookUp_data()
    {
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<bool>("hasPerson");
        QTest::addColumn<int>("reach"); // -1: not offered
        QTest::newRow("principal") << QStringList {u"principal"_s} << false << int(GradesReach::school);
        // The widest reach wins, even though the teaching role is listed first.
        QTest::newRow("vice-principal teaching")
            << QStringList {u"teacher"_s, u"vice_principal"_s} << true << int(GradesReach::school);
        QTest::newRow("teacher") << QStringList {u"teacher"_s} << true << int(GradesReach::taught);
        QTest::newRow("class master") << QStringList {u"class_master"_s} << true << int(GradesReach::taught);
        // What a teacher may see hangs on their person id, so without one nothing is offered. The
        // pupil row below needs none.
        QTest::newRow("teacher before the person row") << QStringList {u"teacher"_s} << false << -1;
        QTest::newRow("parent") << QStringList {u"parent"_s} << true << int(GradesReach::children);
        QTest::newRow("pupil") << QStringList {u"student"_s} << false << int(GradesReach::self);
        // A counsellor holds the grades section to follow pupils: the whole school, as the panel lists it.
        QTest::newRow("guidance counsellor")
            << QStringList {u"guidance_counselor"_s} << false << int(GradesReach::school);
        QTest::newRow("accountant") << QStringList {u"accountant"_s} << true << -1;
        QTest::newRow("secretary") << QStringList {u"secretary"_s} << true << -1;
    }
    void theRolesDecideWhomOneMayLookUp()
    {
        QFETCH(QStringList, roles);
        QFETCH(bool, hasPerson);
        QFETCH(int, reach);
        // The user id is given in every row; only the person id varies.
        const std::optional<GradesViewer> viewer
            = gradesViewerFor(u"S"_s, roles, hasPerson ? std::optional(u"P"_s) : std::nullopt, std::optional(u"U"_s));
        QCOMPARE(viewer ? int(viewer->reach) : -1, reach);
    }
};

QTEST_MAIN(TestStudentGrades)
#include "test_student_grades.moc"
