// The cards of one class: column marks, closed pairs, subject and general averages, ranks and class standing.
#include "quillora_domain/reportcards/report_computation.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora::reportcards;
namespace computation = quillora::reportcards::ReportComputation;

using OptionalMark = std::optional<double>;
// Marks are optional in the data tables below, because a missing mark and a mark of 0 are
// different results.
Q_DECLARE_METATYPE(OptionalMark)

namespace {

// A class built row by row: pupils, offerings, sequences, assessments and marks.
struct ClassFixture {
    // Left open so that a test can set what the builder methods do not cover, such as takers, a
    // later change of weight or the school.
    ReportInput input;
    // The key is the id of an assessment. An assessment with a rule stands for its sequence's
    // column and is no longer an ordinary test in it.
    QHash<QString, SequenceRule> rules;

    // Every fixture starts in term `t1`, which is also the default term of `sequence`, so a simple
    // test need not mention terms.
    ClassFixture()
    {
        input.term = {.id = u"t1"_s, .name = u"Term 1"_s};
        input.placement = {.id = u"c1"_s, .name = u"Form 2"_s};
    }
    ClassFixture& pupil(const QString& id)
    {
        // The id doubles as the last name, and pupils keep the order in which they are added. The
        // tests find cards by that order.
        input.students.append({id, {.id = id, .lastName = id}});
        return *this;
    }
    ClassFixture& offering(const QString& id, double coefficient = 1)
    {
        input.offerings.append({.coefficient = coefficient, .id = id, .name = u"Subject "_s + id});
        return *this;
    }
    ClassFixture& sequence(const QString& id, const QString& termId = u"t1"_s, int order = 0, double weight = 1)
    {
        // The order of the term is read from its id, so "t2" gives 2. An id without a number after
        // its first letter would give 0.
        const int termOrder = termId.mid(1).toInt();
        input.sequences.append({id, u"Sequence "_s + id, order, termId, termOrder, weight});
        return *this;
    }
    ClassFixture& test(const QString& id, const QString& offeringId, std::optional<QString> sequenceId,
        double maxScore = 20, double weight = 1, const QString& name = QString())
    {
        // Only a null name is replaced by the id. A name of blanks is passed on as it is, which
        // `pseudoColumns` needs.
        input.assessments.append({id, maxScore, name.isNull() ? id : name, offeringId, std::move(sequenceId), weight});
        return *this;
    }
    // Rows are appended, never merged, so a test can give the same pupil and assessment two rows
    // and see how they combine. An empty score makes a row that holds at most a remark.
    ClassFixture& mark(const QString& assessmentId, const QString& studentId, std::optional<double> score,
        std::optional<QString> remark = std::nullopt)
    {
        input.marks.append({assessmentId, std::move(remark), score, studentId});
        return *this;
    }
    ClassFixture& close(const QString& sequenceId, const QString& offeringId)
    {
        // The key joins a column and a subject, since an entry is closed for that pair and not for
        // the whole sequence. `closedEntryKey` builds it so that the format is not repeated here.
        input.closedEntries.insert(closedEntryKey(sequenceId, offeringId));
        return *this;
    }
    // Without arguments this gives term cards. An annual card needs both the anchor term and the
    // list of the year's terms.
    QList<ReportCardDocument> run(
        const std::optional<QString>& anchor = std::nullopt, const QList<YearTerm>& terms = {}) const
    {
        return computation::run(input, anchor, rules, terms);
    }
};

// One pupil with one subject in sequences s1 and s2 (one test each); the pupil's only score is 16, in s2.
ClassFixture missedFirstSequence()
{
    ClassFixture fixture;
    fixture.pupil(u"p1"_s).offering(u"maths"_s).sequence(u"s1"_s, u"t1"_s, 1).sequence(u"s2"_s, u"t1"_s, 2);
    fixture.test(u"a1"_s, u"maths"_s, u"s1"_s).test(u"a2"_s, u"maths"_s, u"s2"_s);
    // Sequence s1 gets no mark row at all, not even one with an empty score. Whether that counts
    // as 0 or as nothing then depends on the closed pairs alone.
    fixture.mark(u"a2"_s, u"p1"_s, 16);
    return fixture;
}

} // namespace

// Each test builds its own small class with `ClassFixture` and reads the finished cards. General
// and class averages come out rounded to one decimal (12.25 gives 12.3), while a single column's
// mark keeps its full precision, as 32 / 3 does in `pseudoColumns`.
class TestReportComputation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Without pupils or without subjects the result is an empty list, not cards with nothing on
    // them.
    void nothingToCompute()
    {
        ClassFixture noPupil;
        noPupil.offering(u"maths"_s);
        QVERIFY(noPupil.run().isEmpty());
        ClassFixture noOffering;
        noOffering.pupil(u"p1"_s);
        QVERIFY(noOffering.run().isEmpty());
    }

    // General averages 15.0, 12.5, 12.5 and 9.0 over two subjects of coefficients 2 and 1, and a fifth pupil
    // without any mark.
    void classStanding()
    {
        ClassFixture fixture;
        fixture.offering(u"maths"_s, 2).offering(u"art"_s, 1).sequence(u"s1"_s);
        fixture.test(u"m"_s, u"maths"_s, u"s1"_s).test(u"a"_s, u"art"_s, u"s1"_s);
        // With coefficients 2 and 1, bea has (24 + 13.5) / 3 and cole (26 + 11.5) / 3, both 12.5.
        // They reach the tie by different marks.
        const QList<std::pair<QString, std::pair<double, double>>> scores {
            {u"ade"_s, {15, 15}}, {u"bea"_s, {12, 13.5}}, {u"cole"_s, {13, 11.5}}, {u"dan"_s, {9, 9}}};
        for (const auto& [id, marks] : scores) {
            fixture.pupil(id).mark(u"m"_s, id, marks.first).mark(u"a"_s, id, marks.second);
        }
        fixture.pupil(u"eve"_s);

        const QList<ReportCardDocument> cards = fixture.run();
        QCOMPARE(cards.size(), 5);
        // The tied pupils share rank 2 and the next is 4, as rank 3 is skipped. For eve, 0.0 and
        // rank 0 mean that there is no result; they do not place her last.
        const QList<double> generals {15.0, 12.5, 12.5, 9.0, 0.0};
        const QList<int> ranks {1, 2, 2, 4, 0};
        const QList<bool> tied {false, true, true, false, false};
        for (int i = 0; i < 5; ++i) {
            const ReportCardDocument& card = cards[i];
            QCOMPARE(card.student.id, i < 4 ? scores[i].first : u"eve"_s);
            QCOMPARE(card.generalAverage, generals[i]);
            QCOMPARE(card.placement.rank, ranks[i]);
            QCOMPARE(card.placement.tied, tied[i]);
            // The class figures count only the four ranked pupils, (15 + 12.5 + 12.5 + 9) / 4 =
            // 12.25, shown as 12.3. The same figures stand on eve's card too.
            QCOMPARE(card.placement.classSize, 4);
            QCOMPARE(card.placement.passCount, 3);
            QCOMPARE(card.placement.classAverage, 12.3);
            QCOMPARE(card.placement.lowest, 9.0);
            QCOMPARE(card.placement.highest, 15.0);
            QCOMPARE(card.placement.name, u"Form 2"_s);
        }
        const ReportCardDocument& eve = cards[4];
        QVERIFY(!eve.passed);
        QVERIFY(!eve.isRanked());
        // A pupil without marks still has a line for each subject, but with no average and no
        // rank, and the coefficients of those subjects are not added up.
        QCOMPARE(eve.lines.size(), 2);
        QCOMPARE(eve.lines[0].average, std::nullopt);
        QCOMPARE(eve.lines[0].rank, std::nullopt);
        QCOMPARE(eve.totalCoefficient, 0.0);

        const ReportCardDocument& bea = cards[1];
        QCOMPARE(bea.totalCoefficient, 3.0);
        // The points are 12 x 2 + 13.5 x 1 = 37.5, and divided by the coefficients 3 they give the
        // general average 12.5.
        QCOMPARE(bea.totalPoints, 37.5);
        QCOMPARE(bea.lines[0].weighted, 24.0);
        // Ranks within a subject are separate from the general rank: in maths 15 and 13 are ahead
        // of her 12, in art only 15 is ahead of her 13.5.
        QCOMPARE(bea.lines[0].rank, 3);
        QCOMPARE(bea.lines[1].rank, 2);
        QCOMPARE(bea.subjectsPassed, 2);
        // The class statistics of a subject leave out the pupil without an average.
        QCOMPARE(bea.lines[0].statistics, (ClassStatistics {9, 15, 12.3}));
        QCOMPARE(eve.lines[0].statistics, bea.lines[0].statistics);
    }

    // The same missing mark is read in two ways. Once the pair is closed it counts as 0 and the
    // average is (0 + 16) / 2 = 8; while it is open it is left out and the average stays 16.
    void closedPair_data()
    {
        QTest::addColumn<bool>("closed");
        QTest::addColumn<OptionalMark>("firstMark");
        QTest::addColumn<bool>("absent");
        QTest::addColumn<double>("average");
        QTest::newRow("closed: 0, absent, counted") << true << OptionalMark(0) << true << 8.0;
        QTest::newRow("open: no mark, not counted") << false << OptionalMark() << false << 16.0;
    }
    void closedPair()
    {
        QFETCH(bool, closed);
        ClassFixture fixture = missedFirstSequence();
        if (closed)
            fixture.close(u"s1"_s, u"maths"_s);
        // The line is copied, because the list of cards is a temporary that ends with this
        // statement.
        const ReportSubjectLine line = fixture.run().first().lines.first();
        QCOMPARE(line.marks.size(), 2);
        QTEST(line.marks[0].mark, "firstMark");
        QTEST(line.marks[0].absent, "absent");
        QCOMPARE(line.marks[1], (SubjectMark {.mark = 16}));
        // The column holds a plain double, so the optional is opened here. Both rows do have an
        // average.
        QTEST(*line.average, "average");
    }

    // A closed pair's column counts with the column's weight.
    void closedPairWeight()
    {
        ClassFixture fixture = missedFirstSequence();
        // Index 0 is s1, the sequence added first. The missing mark then weighs three times as
        // much: (0 x 3 + 16 x 1) / 4 = 4.
        fixture.input.sequences[0].weight = 3;
        fixture.close(u"s1"_s, u"maths"_s);
        QCOMPARE(fixture.run().first().lines.first().average, 4.0);
    }

    void directSequenceColumn_data()
    {
        QTest::addColumn<OptionalMark>("own");
        QTest::addColumn<OptionalMark>("test");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<OptionalMark>("mark");
        QTest::addColumn<bool>("absent");
        QTest::newRow("closed, the column holds a mark")
            << OptionalMark(14) << OptionalMark() << true << OptionalMark(14) << false;
        QTest::newRow("closed, nothing anywhere")
            << OptionalMark() << OptionalMark() << true << OptionalMark(0) << true;
        // The score of 12 in the quiz does not fill in for the column's own mark. The pupil is
        // marked absent with 0 although another test in the sequence was taken.
        QTest::newRow("closed, only a test scored")
            << OptionalMark() << OptionalMark(12) << true << OptionalMark(0) << true;
        QTest::newRow("open, nothing") << OptionalMark() << OptionalMark() << false << OptionalMark() << false;
        // The quiz score is not mixed in either: the column shows its own 7, not a mean with 12.
        QTest::newRow("open, its own mark") << OptionalMark(7) << OptionalMark(12) << false << OptionalMark(7) << false;
    }
    // A sequence column with the rule `direct` holds the mark itself, and is absent only when it holds none.
    void directSequenceColumn()
    {
        QFETCH(OptionalMark, own);
        QFETCH(OptionalMark, test);
        QFETCH(bool, closed);
        ClassFixture fixture;
        fixture.pupil(u"p1"_s).offering(u"maths"_s).sequence(u"s1"_s);
        fixture.test(u"col"_s, u"maths"_s, u"s1"_s).test(u"quiz"_s, u"maths"_s, u"s1"_s);
        // This rule makes the assessment `col` the column of s1. The first value is the number of
        // tests to keep, which `best` uses in the next test, and it is left empty here.
        fixture.rules.insert(u"col"_s, {std::nullopt, SequenceRuleKind::direct});
        // Both rows are always added, with an empty score where the table has none. A row without
        // a score must therefore count the same as no mark.
        fixture.mark(u"col"_s, u"p1"_s, own).mark(u"quiz"_s, u"p1"_s, test);
        if (closed)
            fixture.close(u"s1"_s, u"maths"_s);
        const SubjectMark mark = fixture.run().first().lines.first().marks.first();
        QTEST(mark.mark, "mark");
        QTEST(mark.absent, "absent");
    }

    // A sequence column combines the other tests by its rule; a test of 8 out of 10 counts 16 out of 20.
    void ruledSequenceColumn()
    {
        ClassFixture fixture;
        fixture.pupil(u"p1"_s).offering(u"maths"_s).sequence(u"s1"_s);
        fixture.test(u"col"_s, u"maths"_s, u"s1"_s)
            .test(u"t1"_s, u"maths"_s, u"s1"_s, 10)
            .test(u"t2"_s, u"maths"_s, u"s1"_s, 20)
            .test(u"t3"_s, u"maths"_s, u"s1"_s, 40);
        fixture.rules.insert(u"col"_s, {2, SequenceRuleKind::best});
        // On a scale of 20 the tests are worth 16 (8 of 10), 12 (12 of 20) and 15 (30 of 40). The
        // best two give (16 + 15) / 2 = 15.5.
        fixture.mark(u"col"_s, u"p1"_s, 3)
            .mark(u"t1"_s, u"p1"_s, 8)
            .mark(u"t2"_s, u"p1"_s, 12)
            .mark(u"t3"_s, u"p1"_s, 30);
        const ReportCardDocument card = fixture.run().first();
        QCOMPARE(card.lines.first().marks.first().mark, 15.5); // best two of 16, 12, 15
        QCOMPARE(card.sequences.first().maxScore, 20.0); // four assessments in the column
    }

    // Tests that belong to no listed sequence are gathered into a column by name, with an id that
    // starts with "name:". It stands after the real sequence here.
    void pseudoColumns()
    {
        ClassFixture fixture;
        fixture.pupil(u"p1"_s).pupil(u"p2"_s).offering(u"maths"_s).sequence(u"s1"_s);
        fixture.test(u"exam"_s, u"maths"_s, u"s1"_s);
        // The names " Quiz " and "Quiz" meet in one column, as blanks around a name are removed.
        // An unknown sequence id, as q2 has, is treated like none. The test whose name is only
        // blanks gets no column.
        fixture.test(u"q1"_s, u"maths"_s, std::nullopt, 20, 1, u" Quiz "_s);
        fixture.test(u"q2"_s, u"maths"_s, u"elsewhere"_s, 10, 2, u"Quiz"_s);
        fixture.test(u"blank"_s, u"maths"_s, std::nullopt, 20, 5, u"  "_s);
        // Both pairs are closed on purpose. The second has no effect, as the checks on p2 show.
        fixture.close(u"s1"_s, u"maths"_s).close(u"name:Quiz"_s, u"maths"_s);
        fixture.mark(u"exam"_s, u"p1"_s, 10).mark(u"q1"_s, u"p1"_s, 16).mark(u"q2"_s, u"p1"_s, 4);
        fixture.mark(u"exam"_s, u"p2"_s, 12).mark(u"blank"_s, u"p2"_s, 0);
        const QList<ReportCardDocument> cards = fixture.run();

        QCOMPARE(cards[0].sequences.size(), 2);
        QCOMPARE(cards[0].sequences[1], (ReportSequence {u"name:Quiz"_s, u"Quiz"_s, 20, 1}));
        // The quiz column: (16 + 8 x 2) / 3 on 20, weighing 3 (its two scored tests) against the exam's 1.
        const ReportSubjectLine& first = cards[0].lines.first();
        QCOMPARE(first.marks[1].mark.value(), 32.0 / 3);
        // The exam counts once and the quiz column three times: (10 x 1 + 32 / 3 x 3) / 4 = 42 / 4
        // = 10.5.
        QCOMPARE(first.average, 10.5);
        // Without a quiz mark the column is never closed, and the blank-named test plays no part.
        const ReportSubjectLine& second = cards[1].lines.first();
        // The quiz column is empty and not an absence with 0. The 12 of the exam is then the whole
        // average, which a counted 0 would pull down.
        QCOMPARE(second.marks[1], SubjectMark {});
        QCOMPARE(second.average, 12.0);
    }

    // A column shows the maximum of its assessments as long as each subject has one in it. As soon
    // as one subject has two, the whole column is shown on 20, also for the subjects with one.
    void columnMaximum_data()
    {
        QTest::addColumn<bool>("secondTest");
        QTest::addColumn<double>("maxScore");
        QTest::newRow("one assessment per subject") << false << 40.0;
        QTest::newRow("a subject with two") << true << 20.0;
    }
    void columnMaximum()
    {
        QFETCH(bool, secondTest);
        ClassFixture fixture;
        fixture.pupil(u"p1"_s).offering(u"maths"_s).offering(u"art"_s).sequence(u"s1"_s);
        fixture.test(u"m"_s, u"maths"_s, u"s1"_s, 40).test(u"a"_s, u"art"_s, u"s1"_s, 40);
        if (secondTest)
            fixture.test(u"a2"_s, u"art"_s, u"s1"_s, 40);
        fixture.mark(u"m"_s, u"p1"_s, 30);
        const ReportCardDocument card = fixture.run().first();
        QTEST(card.sequences.first().maxScore, "maxScore");
        // The mark is on 20 in both cases, 30 of 40 giving 15. The column's maximum does not
        // change how the mark itself is stored.
        QCOMPARE(card.lines.first().marks.first().mark, 15.0);
    }

    // Columns follow term order, then order, then name, whatever the order of the rows.
    void columnOrder()
    {
        ClassFixture fixture;
        fixture.pupil(u"p1"_s).offering(u"maths"_s);
        // The sequence `late` has the lower order, 1 against 2, but its term comes second, so it
        // goes last. Sequences a and b agree in term and order, and their names decide.
        fixture.sequence(u"late"_s, u"t2"_s, 1).sequence(u"b"_s, u"t1"_s, 2).sequence(u"a"_s, u"t1"_s, 2);
        // It would come first by its order, but with no test in it the sequence gets no column.
        fixture.sequence(u"unused"_s, u"t1"_s, 0);
        for (const QString& id : {u"late"_s, u"b"_s, u"a"_s})
            fixture.test(u"x"_s + id, u"maths"_s, id);
        const ReportCardDocument card = fixture.run().first();
        QStringList ids;
        for (const ReportSequence& column : card.sequences)
            ids << column.id;
        QCOMPARE(ids, (QStringList {u"a"_s, u"b"_s, u"late"_s}));
    }

    void subjectTakers()
    {
        ClassFixture fixture;
        fixture.pupil(u"p1"_s).pupil(u"p2"_s).offering(u"maths"_s).offering(u"music"_s).sequence(u"s1"_s);
        // Index 1 is music. Maths keeps its takers unset, which means that the whole class takes
        // it.
        fixture.input.offerings[1].takers = QSet<QString> {u"p2"_s};
        fixture.test(u"m"_s, u"maths"_s, u"s1"_s).test(u"mu"_s, u"music"_s, u"s1"_s);
        fixture.mark(u"mu"_s, u"p1"_s, 20).mark(u"mu"_s, u"p2"_s, 6).mark(u"m"_s, u"p2"_s, 14);
        const QList<ReportCardDocument> cards = fixture.run();
        // A subject that the pupil does not take has no line at all, unlike a subject taken
        // without marks, whose line stays empty.
        QCOMPARE(cards[0].lines.size(), 1);
        QCOMPARE(cards[1].lines.size(), 2);
        // p1's stray music mark counts nowhere.
        QCOMPARE(cards[1].lines[1].statistics, (ClassStatistics {6, 6, 6}));
        QCOMPARE(cards[1].generalAverage, 10.0);
    }

    void remarksAndMarkRows()
    {
        ClassFixture fixture;
        fixture.pupil(u"p1"_s).offering(u"maths"_s).sequence(u"s1"_s, u"t1"_s, 1).sequence(u"s2"_s, u"t1"_s, 2);
        // The tests are added in the reverse order of their sequences. The marks still come out by
        // column, s1 first.
        fixture.test(u"b"_s, u"maths"_s, u"s2"_s).test(u"a"_s, u"maths"_s, u"s1"_s);
        // Blanks around a remark are removed, and a remark of blanks alone counts as none.
        fixture.mark(u"b"_s, u"p1"_s, 12, u" Works hard "_s).mark(u"a"_s, u"p1"_s, 10, u"   "_s);
        // A later row without a score keeps the earlier score; one for an unknown pupil or test is ignored.
        fixture.mark(u"a"_s, u"p1"_s, std::nullopt, u"Late start"_s).mark(u"a"_s, u"ghost"_s, 20);
        fixture.mark(u"nope"_s, u"p1"_s, 0);
        const ReportSubjectLine line = fixture.run().first().lines.first();
        // Score and remark are taken over separately: the second row adds its remark and leaves
        // the score of 10 in place.
        QCOMPARE(line.marks[0], (SubjectMark {.mark = 10, .remark = u"Late start"_s}));
        QCOMPARE(line.marks[1], (SubjectMark {.mark = 12, .remark = u"Works hard"_s}));
        // Both columns have a remark, and the subject's line shows the one from s1.
        QCOMPARE(line.remark, u"Late start"_s);
        QCOMPARE(line.average, 11.0);
    }

    // A subject with coefficient 0 keeps its own average of 18 but weighs nothing. With no
    // coefficients to divide by, the general average is 0, and the pupil is neither ranked nor
    // counted in the class size.
    void zeroCoefficients()
    {
        ClassFixture fixture;
        fixture.pupil(u"p1"_s).offering(u"sport"_s, 0).sequence(u"s1"_s);
        fixture.test(u"s"_s, u"sport"_s, u"s1"_s).mark(u"s"_s, u"p1"_s, 18);
        const ReportCardDocument card = fixture.run().first();
        QCOMPARE(card.lines.first().average, 18.0);
        QCOMPARE(card.lines.first().weighted, 0.0);
        QCOMPARE(card.totalCoefficient, 0.0);
        QCOMPARE(card.generalAverage, 0.0);
        QCOMPARE(card.placement.rank, 0);
        QCOMPARE(card.placement.classSize, 0);
    }

    // Two pupils scored 0 in closed pairs are ranked and tied; the pupil without any average is not tied.
    void unrankedPupilIsNeverTied()
    {
        ClassFixture fixture;
        fixture.pupil(u"p1"_s).pupil(u"p2"_s).pupil(u"p3"_s).offering(u"maths"_s).offering(u"art"_s);
        fixture.input.offerings[0].takers = QSet<QString> {u"p1"_s, u"p2"_s};
        fixture.input.offerings[1].takers = QSet<QString> {u"p3"_s};
        fixture.sequence(u"s1"_s).test(u"m"_s, u"maths"_s, u"s1"_s).test(u"a"_s, u"art"_s, u"s1"_s);
        // Closing maths gives p1 and p2 a real average of 0. Art stays open, so p3 has no average.
        // Since a missing general average is also shown as 0, ties cannot be found by comparing
        // that number alone.
        fixture.close(u"s1"_s, u"maths"_s);
        const QList<ReportCardDocument> cards = fixture.run();
        QCOMPARE(cards[0].placement.rank, 1);
        QVERIFY(cards[0].placement.tied);
        QVERIFY(cards[1].placement.tied);
        QCOMPARE(cards[2].placement.rank, 0);
        QVERIFY(!cards[2].placement.tied);
        QCOMPARE(cards[2].placement.classSize, 2);
    }

    // An annual card anchored on term 2 shows term 2's column and averages over the three terms.
    void annualCard()
    {
        ClassFixture fixture;
        fixture.input.yearAverageMethod = YearAverageMethod::meanOfTerms;
        // The term on an annual card keeps the anchor's id but carries the name of the year.
        fixture.input.term = {.id = u"t2"_s, .name = u"2025/2026"_s};
        fixture.pupil(u"p1"_s).offering(u"maths"_s, 2).offering(u"art"_s, 1);
        fixture.sequence(u"s1"_s, u"t1"_s).sequence(u"s2"_s, u"t2"_s).sequence(u"s3"_s, u"t3"_s);
        fixture.test(u"m1"_s, u"maths"_s, u"s1"_s).test(u"m2"_s, u"maths"_s, u"s2"_s);
        fixture.test(u"m3"_s, u"maths"_s, u"s3"_s).test(u"a2"_s, u"art"_s, u"s2"_s);
        fixture.mark(u"m1"_s, u"p1"_s, 10).mark(u"m2"_s, u"p1"_s, 12.5).mark(u"m3"_s, u"p1"_s, 15);
        fixture.mark(u"a2"_s, u"p1"_s, 9);
        // The order of this list is the order of the averages in `termAverages`, on the card and
        // on each line.
        const QList<YearTerm> terms {{u"t1"_s, u"Term 1"_s}, {u"t2"_s, u"Term 2"_s}, {u"t3"_s, u"Term 3"_s}};
        const ReportCardDocument card = fixture.run(u"t2"_s, terms).first();

        // Only the anchor term's sequences become columns. The marks of s1 and s3 are still used
        // for the averages.
        QCOMPARE(card.sequences.size(), 1);
        QCOMPARE(card.sequences.first().id, u"s2"_s);
        QCOMPARE(card.lines[0].marks.size(), 1);
        QCOMPARE(card.lines[0].marks[0].mark, 12.5);
        // The year's average of a subject is the mean of the terms that have one: (10 + 12.5 + 15)
        // / 3 = 12.5. Terms without an average stay in the list as empty places.
        QCOMPARE(card.lines[0].termAverages, (QList<OptionalMark> {10, 12.5, 15}));
        QCOMPARE(card.lines[0].average, 12.5);
        // Art, averaged in term 2 only, has that term's average for the year.
        QCOMPARE(card.lines[1].termAverages, (QList<OptionalMark> {std::nullopt, 9, std::nullopt}));
        QCOMPARE(card.lines[1].average, 9.0);
        QCOMPARE(card.terms, terms);
        // Term generals 10, (25 + 9) / 3 = 11.3 and 15; the year's is their mean.
        QCOMPARE(card.termAverages, (QList<OptionalMark> {10, 11.3, 15}));
        // The mean of 10, 11.3 and 15 is 12.1. It is not the points divided by the coefficients,
        // which would be 34 / 3 = 11.3.
        QCOMPARE(card.generalAverage, 12.1);
        QCOMPARE(card.totalCoefficient, 3.0);
        // The points come from the anchor term, 12.5 x 2 + 9 x 1 = 34.
        QCOMPARE(card.totalPoints, 34.0);
    }

    // The card carries the class's rows as given: school, period, pupil, attendance, conduct and badge.
    void cardFrame()
    {
        ClassFixture fixture;
        fixture.pupil(u"p1"_s).pupil(u"p2"_s).offering(u"maths"_s);
        fixture.input.school = {.name = u"Lycée de Buea"_s};
        fixture.input.schoolBadge = QByteArray("badge");
        // A fixed time, so the check below shows that the card takes its date from the input and
        // not from the clock.
        fixture.input.issuedAt = QDateTime(QDate(2026, 3, 30), QTime(8, 0));
        fixture.input.attendance.insert(u"p1"_s, {.present = 40, .absent = 2, .late = 1, .total = 43});
        fixture.input.conduct.insert(u"p1"_s, {.incidents = 1, .sanctions = {u"Warning"_s}});
        const QList<ReportCardDocument> cards = fixture.run();
        QCOMPARE(cards[0].school.name, u"Lycée de Buea"_s);
        QCOMPARE(cards[0].term.id, u"t1"_s);
        QCOMPARE(cards[0].images.badge, QByteArray("badge"));
        QCOMPARE(cards[0].issuedAt, fixture.input.issuedAt);
        QCOMPARE(cards[0].attendance.total, 43);
        QCOMPARE(cards[0].conduct.sanctions, QList<QString> {u"Warning"_s});
        // A pupil missing from the attendance and conduct tables gets empty values, so the tables
        // need not list everyone.
        QCOMPARE(cards[1].attendance, ReportAttendance {});
        QCOMPARE(cards[1].conduct, ReportConduct {});
        QCOMPARE(cards[1].decision, ReportDecision {});
        QVERIFY(cards[1].signatures.isEmpty());
        QVERIFY(cards[1].terms.isEmpty());
        // With no sequences and no tests there are no columns, but the subject's line is still
        // there.
        QCOMPARE(cards[1].lines.first().marks.size(), 0);
    }
};

// Needs no display, as the macro starts a QCoreApplication.
QTEST_GUILESS_MAIN(TestReportComputation)
#include "test_report_computation.moc"
