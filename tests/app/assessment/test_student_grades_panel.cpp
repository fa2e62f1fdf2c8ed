// The grade browser over a seeded school: what the repository reads (marks, unmarked assessments, the standing,
// the viewer's reach) and what the panel shows, following a mark saved on the sheet, in both languages, wide and
// narrow, light and dark.
#include "support/legibility/legibility.h"
#include "support/local_database_fixture.h"
#include "support/motion_rest.h"
#include "support/screenshots/screenshot.h"
#include "support/table_rows.h"

#include "core/state/provider_scope.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/filter_pill.h"
#include "core/widgets/mobile_list_tile.h"
#include "core/widgets/one_line_label.h"
#include "core/widgets/overview_strip.h"
#include "core/widgets/paginated_table.h"
#include "features/assessment/data/mark_sheet_repository.h"
#include "features/assessment/data/student_grades_repository.h"
#include "features/assessment/presentation/student_grades_panel.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::assessment;

using OptionalReal = std::optional<double>;
// Lets the reach test carry a whole viewer in a data column. The macro has to stand outside any
// namespace, hence the full name.
Q_DECLARE_METATYPE(quillora::assessment::GradesViewer)

namespace {

// The third field depends on the reach: nothing for the whole school, a person id for taught
// classes and children, and the sign-in id of the student row for a pupil's own grades.
const GradesViewer kPrincipal {u"S"_s, GradesReach::school, {}};
const GradesViewer kTeacher {u"S"_s, GradesReach::taught, u"PT"_s}; // teaches Mathematics in Form 1A
const GradesViewer kMaster {u"S"_s, GradesReach::taught, u"PM"_s}; // class master of Form 1B
const GradesViewer kParent {u"S"_s, GradesReach::children, u"PP"_s}; // guardian of cy
const GradesViewer kPupil {u"S"_s, GradesReach::self, u"U-dee"_s};

// Waits until the statement has been executed, so the rows are there when the next line runs. It
// needs the database that init() sets up first.
void run(const QString& sql, const local::Params& params = {})
{
    async::runTask(local::powerSyncDb->execute(sql, params));
}

// School S, year Y1 (T1 current, T2), Mathematics and English in Form 1A (C1) and Form 1B (C2). Form 1A: ada 16
// and ben 12 in the first sequence, zed without any mark. Form 1B: cy 12 in its first sequence, 8 in a quiz out of
// 10, 14.96 in the second term; dee with an empty quiz mark and nothing else; English of Form 1B unmarked.
void seed()
{
    // The ids written here are the ones the viewers above and the expectations below use. Changing
    // a row or a score changes the figures worked out in the tests.
    run(u"INSERT INTO school (id, name) VALUES ('S', 'Lycée de Test')"_s);
    run(u"INSERT INTO academic_year (id, school_id, label, starts_on, is_current) VALUES "
        "('Y1', 'S', '2025/2026', '2025-09-01', 1)"_s);
    run(u"INSERT INTO term (id, school_id, academic_year_id, name, sequence, starts_on, ends_on, is_current) VALUES "
        "('T1', 'S', 'Y1', 'Term 1', 1, '2025-09-01', '2025-12-19', 1), "
        "('T2', 'S', 'Y1', 'Term 2', 2, '2026-01-05', '2026-03-27', 0)"_s);
    run(u"INSERT INTO level (id, school_id, name, order_index, allows_subject_choice) VALUES "
        "('L1', 'S', 'Form 1', 1, 0)"_s);
    run(u"INSERT INTO sequence (id, school_id, academic_year_id, term_id, name, sort_order, weight) VALUES "
        "('Q1', 'S', 'Y1', 'T1', 'Sequence 1', 1, 1), ('Q2', 'S', 'Y1', 'T2', 'Sequence 2', 2, 1)"_s);
    run(u"INSERT INTO subject (id, school_id, name, coefficient) VALUES ('MATH', 'S', 'Mathematics', 1), "
        "('ENG', 'S', 'English', 1)"_s);
    // PM is tied to Form 1B by this column alone, as no offering names them; kMaster's reach rests
    // on it.
    run(u"INSERT INTO sub_class (id, school_id, level_id, name, class_master_person_id) VALUES "
        "('C1', 'S', 'L1', 'Form 1A', NULL), ('C2', 'S', 'L1', 'Form 1B', 'PM')"_s);
    // PT holds Mathematics, and the offerings below name PT for Form 1A only, which keeps cy and
    // dee out of kTeacher's reach.
    run(u"INSERT INTO teacher_subject (id, school_id, person_id, subject_id) VALUES ('TS', 'S', 'PT', 'MATH')"_s);
    run(u"INSERT INTO subject_offering (id, school_id, subject_id, sub_class_id, teacher_person_id) VALUES "
        "('O-C1', 'S', 'MATH', 'C1', 'PT'), ('E-C1', 'S', 'ENG', 'C1', NULL), "
        "('O-C2', 'S', 'MATH', 'C2', 'PX'), ('E-C2', 'S', 'ENG', 'C2', 'PX')"_s);
    // Three rows carry edge cases: the quiz has no sequence and is marked out of 10, 'Sequence 2'
    // lies outside the current term, and the English assessment has no maximum. English in Form 1A
    // has an offering but no assessment at all.
    run(u"INSERT INTO assessment (id, school_id, subject_offering_id, term_id, sequence_id, kind, name, weight, "
        "max_score, created_at) VALUES "
        "('C1-Q1', 'S', 'O-C1', 'T1', 'Q1', 'sequence', 'Sequence 1', 1, 20, '2025-10-01T00:00:00Z'), "
        "('C2-Q1', 'S', 'O-C2', 'T1', 'Q1', 'sequence', 'Sequence 1', 1, 20, '2025-10-01T00:00:00Z'), "
        "('C2-QZ', 'S', 'O-C2', 'T1', NULL, 'test', 'Quiz', 1, 10, '2025-10-02T00:00:00Z'), "
        "('C2-Q2', 'S', 'O-C2', 'T2', 'Q2', 'sequence', 'Sequence 2', 1, 20, '2026-02-01T00:00:00Z'), "
        "('E2-Q1', 'S', 'E-C2', 'T1', 'Q1', 'sequence', 'Sequence 1', 1, NULL, '2025-10-01T00:00:00Z')"_s);
    // Only dee has a sign-in id, the one kPupil carries. Nora has no class, so she is listed for
    // the whole school but can have no standing.
    run(u"INSERT INTO student (id, school_id, first_name, last_name, student_code, current_sub_class_id, "
        "auth_user_id) VALUES ('ada', 'S', 'Ada', 'Abena', 'F1-001', 'C1', NULL), "
        "('ben', 'S', 'Ben', 'Bassong', 'F1-002', 'C1', NULL), ('zed', 'S', 'Zed', 'Zambo', NULL, 'C1', NULL), "
        "('cy', 'S', 'Cy', 'Chindji', 'F1-101', 'C2', NULL), ('dee', 'S', 'Dee', 'Dikongue', 'F1-102', 'C2', "
        "'U-dee'), ('noclass', 'S', 'Nora', 'Nkolo', NULL, NULL, NULL)"_s);
    run(u"INSERT INTO guardian_link (id, school_id, guardian_person_id, student_id) VALUES ('G', 'S', 'PP', 'cy')"_s);
    // m6 is a mark row without a score, which is not the same as no row: it must show the quiz as
    // unmarked and must not make it appear twice. 14.96 is chosen because it shows as "15.0" on
    // the panel.
    run(u"INSERT INTO mark (id, school_id, assessment_id, student_id, score) VALUES "
        "('m1', 'S', 'C1-Q1', 'ada', 16), ('m2', 'S', 'C1-Q1', 'ben', 12), ('m3', 'S', 'C2-Q1', 'cy', 12), "
        "('m4', 'S', 'C2-QZ', 'cy', 8), ('m5', 'S', 'C2-Q2', 'cy', 14.96), ('m6', 'S', 'C2-QZ', 'dee', NULL)"_s);
}

// The first list a stream gives.
template <typename T> QList<T> firstOf(state::Stream<QList<T>> stream)
{
    // Both results are written by the callbacks below while the wait runs, so the source has to
    // live until the function ends.
    std::optional<QList<T>> first;
    std::exception_ptr failure;
    const std::unique_ptr<state::LiveSource<QList<T>>> source = std::move(stream).release();
    source->start(
        [&](QList<T> value) {
            // A live source may give further lists while the wait goes on; only the first is kept.
            if (!first)
                first = std::move(value);
        },
        [&](std::exception_ptr error) { failure = error; });
    // QTRY_VERIFY returns without a value when it fails, which does not compile in a function that
    // returns a list; the lambda takes that return. An error ends the wait at once, and after an
    // error or a timeout without a list the result is empty.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(first.has_value() || failure, 5000); }();
    return first.value_or(QList<T>());
}

// `current` is the term whose unmarked assessments are filled in, `terms` the ones asked for. They
// are separate so that a test can leave the current term out, or have none.
QList<SubjectSummary> marksOf(
    const GradesViewer& viewer, const QString& pupil, QList<QString> terms, std::optional<QString> current = u"T1"_s)
{
    // The temporary repository lives to the end of the whole expression, so it is still there
    // while firstOf() waits.
    return firstOf(StudentGradesRepository().watchMarks(viewer, std::move(current), pupil, std::move(terms)));
}

QStringList idsOf(const QList<GradePupil>& pupils)
{
    QStringList ids;
    for (const GradePupil& pupil : pupils)
        ids << pupil.id;
    return ids;
}

// "subject: assessment=score, ..." of each summary, "-" for no score.
QStringList linesOf(const QList<SubjectSummary>& summaries)
{
    QStringList texts;
    for (const SubjectSummary& summary : summaries) {
        QStringList lines;
        // QString::number writes 16.0 as "16" and 14.96 as "14.96", so the expected lines hold the
        // scores on the scale of 20 without rounding to one decimal.
        for (const MarkLine& line : summary.marks)
            lines << line.assessment + u'=' + (line.score ? QString::number(*line.score) : u"-"_s);
        texts << summary.subject + u": "_s + lines.join(u", "_s);
    }
    return texts;
}

} // namespace

// Some tests ask the repository directly through marksOf() and standing(); the others open the
// panel with show(), act through type(), pick() or chooseTerm(), and read it back with scores()
// and tiles(). The panel is fed by streams, so a check that follows an action mostly retries with
// the QTRY macros instead of looking once.
class TestStudentGradesPanel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { theme::applyTheme(theme::ThemeMode::light); }
    // Runs before every test and every data row, so a mark inserted or a term deleted by one test
    // is not seen by the next.
    void init()
    {
        m_database = std::make_unique<testing::LocalDatabaseFixture>();
        seed();
    }
    void cleanup()
    {
        // The window owns the panel through its scroll area, so the pointer is only cleared. Then
        // the widgets go before the scope they are attached to, and the database goes last, when
        // nothing reads it any more.
        m_panel = nullptr;
        m_window.reset();
        m_scope.reset();
        m_database.reset();
    }

    // The current term lists the pupil's unmarked assessments without a score; an assessment with a mark row
    // appears once, even when its score is empty; outside the current term only stored marks count.
    void theMarksHoldTheCurrentTermsUnmarkedAssessments_data()
    {
        QTest::addColumn<QString>("pupil");
        QTest::addColumn<QList<QString>>("terms");
        QTest::addColumn<std::optional<QString>>("current");
        QTest::addColumn<QStringList>("lines");
        // The quiz mark of 8 out of 10 reads as 16. English has no mark row, so its line comes
        // from the assessment alone.
        QTest::newRow("current term") << u"cy"_s << QList {u"T1"_s} << std::optional(u"T1"_s)
                                      << QStringList {
                                             u"English: Sequence 1=-"_s, u"Mathematics: Sequence 1=12, Quiz=16"_s};
        // Sequence 1 has no mark row and is filled in; the quiz has an empty one and must not be
        // filled in a second time.
        QTest::newRow("an empty mark row once")
            << u"dee"_s << QList {u"T1"_s} << std::optional(u"T1"_s)
            << QStringList {u"English: Sequence 1=-"_s, u"Mathematics: Sequence 1=-, Quiz=-"_s};
        QTest::newRow("whole year") << u"cy"_s << QList {u"T1"_s, u"T2"_s} << std::optional(u"T1"_s)
                                    << QStringList {u"English: Sequence 1=-"_s,
                                           u"Mathematics: Sequence 1=12, Quiz=16, Sequence 2=14.96"_s};
        // Dee has no stored mark in T2, and that term's Sequence 2 is not filled in because T2 is
        // not the current term.
        QTest::newRow("current term not listed")
            << u"dee"_s << QList {u"T2"_s} << std::optional(u"T1"_s) << QStringList();
        // Without a current term nothing is filled in, so only the quiz remains, through its
        // stored empty row.
        QTest::newRow("no current term") << u"dee"_s << QList {u"T1"_s} << std::optional<QString>()
                                         << QStringList {u"Mathematics: Quiz=-"_s};
        // An empty list of terms means no marks, not the whole year.
        QTest::newRow("no terms") << u"cy"_s << QList<QString>() << std::optional(u"T1"_s) << QStringList();
    }
    void theMarksHoldTheCurrentTermsUnmarkedAssessments()
    {
        QFETCH(QString, pupil);
        QFETCH(QList<QString>, terms);
        QFETCH(std::optional<QString>, current);
        QFETCH(QStringList, lines);
        QCOMPARE(linesOf(marksOf(kPrincipal, pupil, terms, current)), lines);
    }

    void aSubjectsMaximumIsItsLastRows()
    {
        const QList<SubjectSummary> summaries = marksOf(kPrincipal, u"cy"_s, {u"T1"_s});
        QCOMPARE(summaries[0].max, 20.0); // English: a missing maximum reads as 20
        QCOMPARE(summaries[1].max, 10.0); // Mathematics: the quiz out of 10 comes last
        // Each score is scaled by its own maximum, not by the subject's: 12 out of 20 and 8 out of
        // 10 give (12 + 16) / 2 = 14.
        QCOMPARE(summaries[1].average, OptionalReal(14));
    }

    // The viewer's reach holds in the data, whatever pupil id is asked for.
    void eachViewerReachesOnlyTheirPupils_data()
    {
        QTest::addColumn<GradesViewer>("viewer");
        QTest::addColumn<QStringList>("pupils");
        QTest::newRow("principal") << kPrincipal
                                   << QStringList {u"ada"_s, u"ben"_s, u"cy"_s, u"dee"_s, u"noclass"_s, u"zed"_s};
        QTest::newRow("teacher") << kTeacher << QStringList {u"ada"_s, u"ben"_s, u"zed"_s};
        // Form 1B is reached through the class alone: its offerings are taught by PX.
        QTest::newRow("class master") << kMaster << QStringList {u"cy"_s, u"dee"_s};
        QTest::newRow("parent") << kParent << QStringList {u"cy"_s};
        QTest::newRow("pupil") << kPupil << QStringList {u"dee"_s};
        // The widest reach still ends at the viewer's own school.
        QTest::newRow("another school") << GradesViewer {u"S2"_s, GradesReach::school, {}} << QStringList();
    }
    void eachViewerReachesOnlyTheirPupils()
    {
        QFETCH(GradesViewer, viewer);
        QFETCH(QStringList, pupils);
        QStringList listed = idsOf(firstOf(StudentGradesRepository().watchStudents(viewer)));
        // The expected lists are in alphabetical order, so the order the repository gives is not
        // tested here.
        listed.sort();
        QCOMPARE(listed, pupils);
        // Cy serves as the probe for all viewers. He has marks in T1, so when his marks or his
        // standing are missing, the viewer's reach is the reason.
        const bool reachesCy = pupils.contains(u"cy"_s);
        QCOMPARE(!marksOf(viewer, u"cy"_s, {u"T1"_s}).isEmpty(), reachesCy);
        const auto standing = async::runTask(StudentGradesRepository().standing(viewer, u"cy"_s, {u"T1"_s}));
        QCOMPARE(standing.has_value(), reachesCy);
    }

    // A pupil without marks is left out of the class; a pupil without a class has no standing.
    void theStandingLeavesOutPupilsWithoutMarks()
    {
        const StudentGradesRepository repository;
        // Ada's 16 and Ben's 12 give a class average of 14. Zed belongs to the class too but has
        // no mark, so the class counts two.
        const auto ada = async::runTask(repository.standing(kPrincipal, u"ada"_s, {u"T1"_s}));
        QVERIFY(ada);
        QCOMPARE(ada->rank, 1);
        QCOMPARE(ada->classSize, 2);
        QCOMPARE(ada->classAverage, 14.0);
        QCOMPARE(ada->studentAverage, 16.0);
        QVERIFY(!async::runTask(repository.standing(kPrincipal, u"zed"_s, {u"T1"_s})));
        QVERIFY(!async::runTask(repository.standing(kPrincipal, u"noclass"_s, {u"T1"_s})));
        // Ada has a mark, but without terms there is nothing to rank her on.
        QVERIFY(!async::runTask(repository.standing(kPrincipal, u"ada"_s, {})));
    }

    // A teacher of Form 1A finds its pupils by part of a name, and not a pupil of Form 1B.
    void aSearchListsTheMatchesWithinReach()
    {
        show(kTeacher, 1280);
        // The spaces are dropped and "ab" is found in Abena; neither Bassong nor Zambo contains
        // it.
        type(u"  ab "_s);
        QTRY_COMPARE(matchIds(), (QStringList {u"ada"_s}));
        // Cy Chindji exists in the school, but in a class this teacher does not teach, so the
        // search must answer as if there were no such pupil.
        type(u"chindji"_s);
        QTRY_VERIFY(m_panel->findChild<QLabel*>(u"gradesStudentNoMatch"_s));
        QCOMPARE(m_panel->findChild<QLabel*>(u"gradesStudentNoMatch"_s)->text(), u"No student matches that."_s);
        // A blank query counts as no search: neither matches nor the message, only the prompt.
        type(u"   "_s);
        QTRY_VERIFY(!m_panel->findChild<QLabel*>(u"gradesStudentNoMatch"_s));
        QVERIFY(matchIds().isEmpty());
        QCOMPARE(m_panel->findChild<QLabel*>(u"gradesStudentPickPrompt"_s)->text(), u"Pick a student"_s);
    }

    // Whole-year mode has one column a term, single-term mode one an assessment name; figures read on 20.
    void theTableFollowsTheChosenTerms()
    {
        show(kPrincipal, 1280);
        pick(u"chindji"_s, u"cy"_s);
        QTRY_VERIFY(table());
        QCOMPARE(table()->columnWidths().size(), 4); // subject, Term 1, Term 2, year average
        // English is the first row, Mathematics the second. Its year average is the mean of the
        // three marks, (12 + 16 + 14.96) / 3 = 14.32, and not of the two terms, which would give
        // 14.5.
        QTRY_COMPARE(
            scores(), (QStringList {u"-"_s, u"-"_s, u"Not marked"_s, u"14 / 20"_s, u"15.0 / 20"_s, u"14.3 / 20"_s}));
        // Dee has no mark: cy is alone in the class, level with its average.
        QTRY_COMPARE(tiles(),
            (QStringList {u"Position in class=1 / 1"_s, u"Class average=14.5"_s, u"Against class=+0.0"_s,
                u"Overall average=14.3"_s, u"Subjects=2"_s, u"Marked so far=1"_s}));

        m_panel->chooseTerm(u"T1"_s);
        // Both modes have four columns for this pupil, so the scores compared next are what shows
        // that the single-term table has arrived.
        QTRY_VERIFY(table() && table()->columnWidths().size() == 4); // subject, Sequence 1, Quiz, average
        QTRY_COMPARE(
            scores(), (QStringList {u"-"_s, u"-"_s, u"Not marked"_s, u"12 / 20"_s, u"16 / 20"_s, u"14 / 20"_s}));
        // Changing the term keeps the pupil, and clearing the pupil below keeps the term.
        QCOMPARE(m_panel->chosenPupil()->id, u"cy"_s);

        m_panel->clearPupil();
        QTRY_VERIFY(m_panel->findChild<QLabel*>(u"gradesStudentPickPrompt"_s));
        QCOMPARE(m_panel->chosenTerm(), std::optional(u"T1"_s)); // the term stays
    }

    // A mark the sheet saves reaches the open panel through the local database's change notices.
    void aMarkSavedOnTheSheetShowsAtOnce()
    {
        show(kPrincipal, 1280);
        pick(u"dikongue"_s, u"dee"_s);
        m_panel->chooseTerm(u"T1"_s);
        QTRY_COMPARE(scores(), (QStringList {u"-"_s, u"-"_s, u"Not marked"_s, u"-"_s, u"-"_s, u"Not marked"_s}));
        // Without a mark dee has no standing: only the three tiles of the marks.
        QCOMPARE(tiles(), (QStringList {u"Overall average=-"_s, u"Subjects=2"_s, u"Marked so far=0"_s}));
        auto saving = MarkSheetRepository().insertMark(u"S"_s, u"C2-Q1"_s, u"dee"_s, 9.5, std::nullopt);
        async::runTask(std::move(saving));
        // Nothing here asks the panel to reload. The quiz is still unmarked and does not count, so
        // the average is 9.5 and not half of it.
        QTRY_COMPARE(scores(), (QStringList {u"-"_s, u"-"_s, u"Not marked"_s, u"9.5 / 20"_s, u"-"_s, u"9.5 / 20"_s}));
        QCOMPARE(tile(u"Marked so far"_s), u"1"_s);
    }

    // A term without a name goes by its number in the year, in the term picker and the whole year's columns: a
    // year whose record begins with its second term shows "2" and "3".
    void aTermWithoutANameGoesByItsNumber()
    {
        // The terms become 2 and 3, which tells the stored number apart from the position in the
        // list, 1 and 2. This has to happen before the panel opens.
        run(u"UPDATE term SET name = NULL, sequence = sequence + 1"_s);
        show(kPrincipal, 1280);
        pick(u"chindji"_s, u"cy"_s);
        QTRY_VERIFY(table());
        QStringList headers;
        for (const auto* header : table()->findChildren<widgets::OneLineLabel*>(u"tableHeaderText"_s))
            if (header->isVisible())
                headers << header->text();
        QCOMPARE(headers, (QStringList {u"Subjects"_s, u"2"_s, u"3"_s, u"Year average"_s}));
        m_panel->chooseTerm(u"T2"_s);
        QTRY_VERIFY(m_panel->findChild<widgets::FilterPill*>(u"gradesStudentTermPicker"_s));
        QTRY_COMPARE(m_panel->findChild<widgets::FilterPill*>(u"gradesStudentTermPicker"_s)->shownValue(), u"3"_s);
    }

    void aSchoolWithoutYearsHasNoTermsToShow()
    {
        // The panel is still given "T1" as its current term and cy's marks are still stored, so
        // the message must come from the year having no terms.
        run(u"DELETE FROM term"_s);
        run(u"DELETE FROM academic_year"_s);
        show(kPrincipal, 1280);
        pick(u"chindji"_s, u"cy"_s);
        QLabel* none = nullptr;
        // The assignment stands inside the macro so that each retry looks again and `none` ends up
        // pointing at the label once it exists.
        QTRY_VERIFY(none = m_panel->findChild<QLabel*>(u"gradesStudentNoTerms"_s));
        QCOMPARE(none->text(), u"This year has no terms recorded yet."_s);
        QVERIFY(!table());
    }

    void screenshots_data() { testing::addPageScreenshotRows(); }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        // Both objects come before show(), so the panel is built in the row's language and theme,
        // and they last until the end of the function.
        const testing::ShownLanguage language(french);
        const testing::RowTheme theme;
        show(kPrincipal, width);
        // One letter that several names contain leaves the match list open, so its tiles are
        // checked for legibility too.
        type(u"a"_s);
        QTRY_VERIFY(!matchIds().isEmpty());
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"grade browser search"_s);
        pick(u"chindji"_s, u"cy"_s);
        // The position tile is shown only with a standing, so waiting for it makes sure that the
        // picture holds the full strip and not just the three tiles of the marks.
        QTRY_VERIFY(table() && !tile(french ? u"Rang dans la classe"_s : u"Position in class"_s).isEmpty());
        // A picture taken during an animation would differ from run to run.
        QVERIFY(testing::cameToRest(m_window.get()));
        const QImage image = testing::grabWidget(m_window.get());
        // A blank or unpainted window would have only a few colours.
        QVERIFY(testing::distinctColours(image) > 8);
        testing::keepScreenshot(image, u"student_grades"_s, QString::fromLatin1(QTest::currentDataTag()));
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"grade browser"_s);
    }

private:
    // Opens the panel for one viewer in a window of the given width, 900 high. A test calls it
    // once, after any change to the seeded rows and before the other helpers, which all go through
    // m_panel.
    void show(const GradesViewer& viewer, int width)
    {
        m_scope = std::make_unique<state::ProviderScope>();
        m_window = std::make_unique<QWidget>();
        m_scope->attach(m_window.get());
        m_window->resize(width, 900);
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto* scroll = new QScrollArea(m_window.get());
        // Makes the panel follow the width of the window, which is what the narrow rows of the
        // screenshots depend on.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        layout->addWidget(scroll);
        // setWidget() below hands the panel to the scroll area, so m_panel is only a borrowed
        // pointer.
        m_panel = new StudentGradesPanel(viewer, u"T1"_s, scroll);
        scroll->setWidget(m_panel);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void type(const QString& text)
    {
        auto* search = m_panel->findChild<QLineEdit*>(u"gradesStudentSearch"_s);
        search->clear();
        // Sends one key at a time, so the panel meets every partial query, as it does with a real
        // user.
        QTest::keyClicks(search, text);
    }

    // Types `query` and taps the match of `pupil`.
    void pick(const QString& query, const QString& pupil)
    {
        type(query);
        widgets::MobileListTile* match = nullptr;
        // Runs the search again at each retry, since the tiles appear some time after the typing.
        // The pupil is recognised by the id stored on the tile, because names could repeat.
        QTRY_VERIFY(match = [&]() -> widgets::MobileListTile* {
            for (auto* tile : m_panel->findChildren<widgets::MobileListTile*>(u"gradesStudentMatch"_s))
                if (tile->property("studentId").toString() == pupil && tile->isVisible())
                    return tile;
            return nullptr;
        }());
        QTest::mouseClick(match, Qt::LeftButton);
        // An empty id stands for no choice yet, which keeps the comparison valid while it is
        // retried.
        QTRY_COMPARE(m_panel->chosenPupil() ? m_panel->chosenPupil()->id : QString(), pupil);
        QCOMPARE(m_panel->findChild<QLineEdit*>(u"gradesStudentSearch"_s)->text(), QString());
    }

    QStringList matchIds() const
    {
        QStringList ids;
        for (auto* tile : m_panel->findChildren<widgets::MobileListTile*>(u"gradesStudentMatch"_s))
            if (tile->isVisible())
                ids << tile->property("studentId").toString();
        return ids;
    }

    // Gives the visible table, or null when none is shown, so callers check or wait before they
    // use it.
    widgets::PaginatedTable<SubjectSummary>* table() const
    {
        for (auto* table : m_panel->findChildren<widgets::PaginatedTable<SubjectSummary>*>(u"gradesStudentTable"_s))
            if (table->isVisible())
                return table;
        return nullptr;
    }

    // The score cells of the table, row by row.
    QStringList scores() const
    {
        QStringList texts;
        // Without a table the list is empty, so a retried comparison can go on waiting instead of
        // following a null pointer.
        const QList<widgets::TableRowsView*> views
            = table() ? testing::shownTables(table()) : QList<widgets::TableRowsView*>();
        // Column 0 holds the subject and is left out; an expected list is therefore three figures
        // for each subject in these tests.
        for (const widgets::TableRowsView* view : views)
            for (const widgets::TableRowsView::ShownCell& cell : view->shownCells())
                if (cell.column > 0)
                    texts << cell.text;
        return texts;
    }

    QStringList tiles() const
    {
        QStringList texts;
        for (auto* strip : m_panel->findChildren<widgets::OverviewStrip*>(u"gradesStudentStrip"_s))
            if (strip->isVisible())
                for (auto* tile : strip->tiles())
                    texts << tile->label() + u'=' + tile->value();
        return texts;
    }

    QString tile(const QString& label) const
    {
        // The "=" belongs to the prefix, so a label that merely begins like another is not taken
        // for it. A tile that is not shown gives an empty text.
        for (const QString& text : tiles())
            if (text.startsWith(label + u'='))
                return text.mid(label.size() + 1);
        return QString();
    }

    // Members are destroyed in reverse order, window, scope, database, which is the same order as
    // in cleanup().
    std::unique_ptr<testing::LocalDatabaseFixture> m_database;
    std::unique_ptr<state::ProviderScope> m_scope;
    std::unique_ptr<QWidget> m_window;
    StudentGradesPanel* m_panel = nullptr;
};

QTEST_MAIN(TestStudentGradesPanel)
#include "test_student_grades_panel.moc"
