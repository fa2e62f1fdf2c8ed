// A pupil's page in a window: marks of one subject name in one bar, assessments without a maximum, the
// attendance rate's colour, a delete refused while the pupil has a mark, the actions each role sees, and the
// switch to two columns at 900 wide.
#include "../widgets/kit_fixture.h"
#include "students_fixture.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/chip.h"
#include "core/widgets/manage_record_card.h"
#include "core/widgets/snack_bar.h"
#include "features/students/presentation/student_detail_page.h"
#include "support/event_loop.h"
#include "support/legibility/legibility.h"
#include "support/screenshots/screenshot.h"

#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::students;
using namespace students_test;

namespace {

// Ada: Maths in two classes (12/20 and 13/20), Art 4/10. Ben: two marks of assessments without a maximum.
// Cyd: no marks, 181 present of 202 (late, excused and no status among them). Dan: nothing on record.
QStringList pupilsOnRecord()
{
    // Maths exists twice on purpose, as m1 and m2, offered in c1 and c2: grouping by subject id
    // would give two bars. Ada now sits in c2, so her 12 comes from another class than her own.
    // The Quiz has no maximum, and both of Ben's marks belong to it.
    QStringList statements {
        u"INSERT INTO school (id, name, school_code) VALUES ('S', 'Lycée de Bonabéri', 'LYB001')"_s,
        u"INSERT INTO level (id, school_id, name, order_index, allows_subject_choice) VALUES "
        "('L1', 'S', 'Form 1', 1, 0), ('L2', 'S', 'Form 2', 2, 0)"_s,
        u"INSERT INTO sub_class (id, school_id, level_id, name) VALUES ('c1', 'S', 'L1', '1A'), "
        "('c2', 'S', 'L2', '2A')"_s,
        u"INSERT INTO subject (id, school_id, name) VALUES ('m1', 'S', 'Maths'), ('m2', 'S', 'Maths'), "
        "('art', 'S', 'Art')"_s,
        u"INSERT INTO subject_offering (id, school_id, subject_id, sub_class_id) VALUES ('o1', 'S', 'm1', 'c1'), "
        "('o2', 'S', 'm2', 'c2'), ('o3', 'S', 'art', 'c2')"_s,
        u"INSERT INTO assessment (id, subject_offering_id, name, max_score) VALUES ('a1', 'o1', 'Test', 20), "
        "('a2', 'o2', 'Test', 20), ('a3', 'o3', 'Test', 10), ('a4', 'o1', 'Quiz', NULL)"_s,
        u"INSERT INTO student (id, school_id, first_name, last_name, gender, status, current_sub_class_id, "
        "student_code, date_of_birth, guardian_name) VALUES "
        "('ada', 'S', 'Ada', 'Ngono', 'female', 'enrolled', 'c2', 'LYB001-STU-0001', '2012-03-04', 'Grace Ekane'), "
        "('ben', 'S', 'Ben', 'Eto', 'male', 'enrolled', 'c1', NULL, NULL, NULL), "
        "('cyd', 'S', 'Cyd', 'Mba', 'male', 'enrolled', 'c1', NULL, NULL, NULL), "
        "('dan', 'S', 'Dan', 'Obi', 'male', 'withdrawn', NULL, NULL, NULL, NULL)"_s,
        u"INSERT INTO mark (id, assessment_id, student_id, score) VALUES ('k1', 'a1', 'ada', 12), "
        "('k2', 'a2', 'ada', 13), ('k3', 'a3', 'ada', 4), ('k4', 'a4', 'ben', 14), ('k5', 'a4', 'ben', 9)"_s,
    };
    QStringList rows;
    // The four statuses that do not count against the pupil, NULL standing for a record without
    // one.
    const QStringList kinds {u"'present'"_s, u"'late'"_s, u"'excused'"_s, u"NULL"_s};
    // Rows 0 to 180 take the four kinds in turn, which gives 46 present and 45 each of late,
    // excused and NULL, 181 in all. Rows 181 to 201 are the 21 absences. 181 of 202 is 89.6%,
    // chosen to lie just under 90 and still round to it.
    for (int i = 0; i < 202; ++i)
        rows << u"('r%1', 'cyd', %2)"_s.arg(i).arg(i < 181 ? kinds[i % 4] : u"'absent'"_s);
    statements << u"INSERT INTO attendance_record (id, student_id, status) VALUES "_s + rows.join(u", "_s);
    return statements;
}

// Reads the "tone" property the widgets carry for their colour. A missing widget gives "(none)",
// so a comparison fails with a readable value instead of crashing on null.
QString toneOf(const QWidget* widget)
{
    return widget ? widget->property("tone").toString() : u"(none)"_s;
}

} // namespace

// The members are declared in the order they depend on each other. Destruction runs backwards, so
// the window goes before the scope it is attached to, and the database goes last.
class TestStudentDetailPage : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::LocalDatabaseFixture> m_database;
    std::unique_ptr<state::ProviderScope> m_scope;
    std::unique_ptr<QWidget> m_window;
    // The window owns the page. This pointer turns null when the page is deleted, so a test can
    // tell a page that has closed from one still there.
    QPointer<StudentDetailPage> m_page;

    // The page of a pupil in a shown window `width` wide, loaded.
    StudentDetailPage* open(
        const QString& id, const QString& name, QStringList roles = {u"principal"_s}, int width = 1200)
    {
        // The old window goes before its scope is replaced, since it must not outlive the scope it
        // was built with.
        m_window.reset();
        m_scope = scopeFor(roles);
        m_window = shownWindow(*m_scope, width);
        auto* column = new QVBoxLayout(m_window.get());
        // Without margins the page is exactly as wide as the window, which the test of the switch
        // at 900 depends on.
        column->setContentsMargins(0, 0, 0, 0);
        m_page = new StudentDetailPage(id, name, m_window.get());
        column->addWidget(m_page);
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            return nullptr;
        // The page is checked for null first, as it could be gone while the event loop runs. Up to
        // ten seconds are allowed for the database reads.
        if (!QTest::qWaitFor([this] { return m_page && !m_page->isLoading(); }, 10000))
            return nullptr;
        // Loaded data still has to be laid out and painted, so pending events are handled before a
        // test reads texts or positions.
        quillora::testing::settle();
        return m_page;
    }

    QStringList shownTexts(const QString& name) const { return labels(m_page, name); }

private Q_SLOTS:
    void initTestCase() { kit_test::setUpTheme(); }

    // Runs for each data row, so a test that deletes or changes a pupil cannot affect the next.
    void init()
    {
        m_database = std::make_unique<testing::LocalDatabaseFixture>();
        seed(pupilsOnRecord());
    }
    void cleanup()
    {
        // The page may still be watching the database through the scope, so the order is window,
        // scope, database.
        m_window.reset();
        m_scope.reset();
        m_database.reset();
    }

    void marksOfOneSubjectNameShareABar()
    {
        StudentDetailPage* page = open(u"ada"_s, u"Ada Ngono"_s);
        QVERIFY(page);
        // Ada's two Maths subjects come out as one bar, beside Art.
        QCOMPARE(shownTexts(u"gradeSubject"_s), (QStringList {u"Art"_s, u"Maths"_s}));
        // Scores are summed over their maxima and scaled to 20: Art 4 / 10 × 20 = 8.0, Maths (12 +
        // 13) / (20 + 20) × 20 = 12.5.
        QCOMPARE(shownTexts(u"gradeMark"_s), (QStringList {u"8.0 / 20"_s, u"12.5 / 20"_s}));
        const QList<QLabel*> marks = page->findChildren<QLabel*>(u"gradeMark"_s);
        // The marks come in the same order as the subjects above, so value(0) is Art with 8.0 and
        // value(1) Maths with 12.5.
        QCOMPARE(toneOf(marks.value(0)), u"error"_s);
        QCOMPARE(toneOf(marks.value(1)), u"primary"_s);
        // (12 + 13 + 4) / 50 × 20
        QCOMPARE(shownTexts(u"overallAverage"_s), QStringList {u"11.6 / 20"_s});
        QCOMPARE(shownTexts(u"attendanceEmpty"_s), QStringList {u"No attendance recorded yet."_s});
        // The header: initials, then class, level, code, and the gender and status in the reader's words.
        QCOMPARE(shownTexts(u"studentInitials"_s), QStringList {u"AN"_s});
        QStringList chips;
        for (const widgets::Chip* chip : page->findChildren<widgets::Chip*>(u"studentHeroChip"_s))
            chips << chip->label();
        QCOMPARE(chips, (QStringList {u"2A"_s, u"Form 2"_s, u"LYB001-STU-0001"_s, u"Female"_s, u"Enrolled"_s}));
        // The profile card has other values too, so these two are looked for and the list is not
        // compared whole.
        QVERIFY(shownTexts(u"profileValue"_s).contains(u"Female"_s));
        QVERIFY(shownTexts(u"profileValue"_s).contains(u"Enrolled"_s));
        QVERIFY(!testing::keepScreenshot(testing::grabWidget(m_window.get()), u"students"_s, u"student_detail_wide"_s)
                     .isEmpty());
    }

    void assessmentsWithoutAMaximumGiveNoAverage()
    {
        StudentDetailPage* page = open(u"ben"_s, u"Ben Eto"_s);
        QVERIFY(page);
        // Ben's 14 and 9 have no maximum to be measured against, so the total of the maxima is
        // zero. The bar then reads 0.0 instead of dividing by it, and the overall average below is
        // "-". Both take the error tone.
        QCOMPARE(shownTexts(u"gradeMark"_s), QStringList {u"0.0 / 20"_s});
        QCOMPARE(toneOf(page->findChild<QLabel*>(u"gradeMark"_s)), u"error"_s);
        QCOMPARE(shownTexts(u"overallAverage"_s), QStringList {u"-"_s});
        QCOMPARE(toneOf(page->findChild<QLabel*>(u"overallAverage"_s)), u"error"_s);
    }

    void theRateColourFollowsTheExactRate()
    {
        StudentDetailPage* page = open(u"cyd"_s, u"Cyd Mba"_s);
        QVERIFY(page);
        // 181 / 202 is 0.896: the text rounds to 90%, but the tone is picked from the exact rate
        // and stays "error".
        QCOMPARE(shownTexts(u"attendanceRate"_s), QStringList {u"90%"_s});
        QCOMPARE(toneOf(page->findChild<QLabel*>(u"attendanceRate"_s)), u"error"_s);
        // Late, excused and records without a status count as present, so 202 sessions less the 21
        // absences leave 181.
        QCOMPARE(shownTexts(u"attendanceSessions"_s), QStringList {u"present at 181 of 202 sessions"_s});
        QCOMPARE(shownTexts(u"gradesEmpty"_s), QStringList {u"No marks recorded yet."_s});
    }

    // Refused on the device at once: no question is asked and the pupil stays.
    void deletingAPupilWithAMarkIsRefused()
    {
        StudentDetailPage* page = open(u"ada"_s, u"Ada Ngono"_s);
        QVERIFY(page);
        auto* card = page->findChild<widgets::ManageRecordCard*>(u"studentManageCard"_s);
        QVERIFY(card);
        // The card's buttons are told apart by their text, so this test depends on the English
        // label.
        QPushButton* remove = nullptr;
        for (QPushButton* button : card->findChildren<QPushButton*>())
            if (button->text() == u"Delete"_s)
                remove = button;
        QVERIFY(remove);
        QTest::mouseClick(remove, Qt::LeftButton);
        QTRY_COMPARE(widgets::transientMessageIn(m_window.get()),
            u"This student has marks, report cards, payments or attendance on record, so the record cannot be "
            "deleted. Remove them from the school instead: their history is kept."_s);
        // A confirmation would open as an AppSheet, so finding none shows that the refusal came
        // before the question.
        QVERIFY(!m_window->findChild<widgets::AppSheet*>());
        QCOMPARE(m_database->value(u"SELECT count(*) FROM student WHERE id = 'ada'"_s), u"1"_s);
        // The pointer is still set, so the page has not closed itself as it would have reason to
        // after a real delete.
        QVERIFY(m_page);
    }

    // What each role sees of the record's actions: button labels of the manage card, and the edit button.
    void actionsByRole_data()
    {
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<QString>("pupil");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<bool>("edit");
        // School IT can reset the password but not edit the pupil, while the secretary can edit
        // but gets no action on the card. The two rights are separate and need separate columns.
        QTest::newRow("school IT") << QStringList {u"school_it"_s} << u"ada"_s << QStringList {u"Reset password"_s}
                                   << false;
        QTest::newRow("secretary") << QStringList {u"secretary"_s} << u"ada"_s << QStringList {} << true;
        QTest::newRow("principal") << QStringList {u"principal"_s} << u"ada"_s
                                   << QStringList {u"Reset password"_s, u"Remove from school"_s, u"Delete"_s} << true;
        // Dan is withdrawn, so Restore takes the place of Remove; the other two actions stay the
        // same.
        QTest::newRow("principal, withdrawn pupil")
            << QStringList {u"principal"_s} << u"dan"_s
            << QStringList {u"Reset password"_s, u"Restore to school"_s, u"Delete"_s} << true;
        QTest::newRow("teacher") << QStringList {u"teacher"_s} << u"ada"_s << QStringList {} << false;
    }
    void actionsByRole()
    {
        QFETCH(QStringList, roles);
        QFETCH(QString, pupil);
        QFETCH(QStringList, actions);
        QFETCH(bool, edit);
        // The name is the same made-up one for both pupils, so nothing checked below may depend on
        // it.
        StudentDetailPage* page = open(pupil, u"Some Pupil"_s, roles);
        QVERIFY(page);
        QStringList shown;
        // A page without the card and a card without buttons both leave the list empty, and either
        // meets a row that expects no actions.
        if (auto* card = page->findChild<widgets::ManageRecordCard*>(u"studentManageCard"_s))
            for (QPushButton* button : card->findChildren<QPushButton*>())
                shown << button->text();
        QCOMPARE(shown, actions);
        // The edit button exists for every role here and is hidden where it is not allowed, so
        // visibility is tested and not existence. The print button is visible in every row.
        QCOMPARE(page->findChild<QToolButton*>(u"studentEdit"_s)->isVisible(), edit);
        QVERIFY(page->findChild<QToolButton*>(u"studentPrint"_s)->isVisible());
    }

    void twoColumnsFrom900_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("two");
        // The two sides of the limit: 899 still stacks the cards and 900 is the first width with
        // two columns.
        QTest::newRow("899") << 899 << false;
        QTest::newRow("900") << 900 << true;
    }
    void twoColumnsFrom900()
    {
        QFETCH(int, width);
        QFETCH(bool, two);
        StudentDetailPage* page = open(u"ada"_s, u"Ada Ngono"_s, {u"principal"_s}, width);
        QVERIFY(page);
        // The layout may give the page its width a little after the window is shown, and the
        // column count is meaningful only once it has it.
        QTRY_COMPARE(page->width(), width);
        QCOMPARE(page->twoColumns(), two);
        // Side by side: the profile card beside the grades card; else the grades come first, above the profile.
        const QWidget* profile = page->findChild<QWidget*>(u"studentProfileCard"_s);
        const QWidget* grades = page->findChild<QWidget*>(u"studentGradesCard"_s);
        QVERIFY(profile && grades);
        // Both corners are mapped into the page, since the cards may sit in different parents and
        // their own positions would not compare.
        const QPoint profileAt = profile->mapTo(page, QPoint());
        const QPoint gradesAt = grades->mapTo(page, QPoint());
        if (two) {
            QCOMPARE(profileAt.y(), gradesAt.y());
            QVERIFY(profileAt.x() < gradesAt.x());
        } else {
            QCOMPARE(profileAt.x(), gradesAt.x());
            QVERIFY(gradesAt.y() < profileAt.y());
        }
        QVERIFY(!testing::keepScreenshot(
            testing::grabWidget(m_window.get()), u"students"_s, u"student_detail_"_s + QString::number(width))
                     .isEmpty());
    }

    // The page of a pupil with marks, legible at both widths, in both languages and both themes.
    void screenshots_data() { testing::addPageScreenshotRows(); }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        // The language and the theme are set before the page is built and, being named objects,
        // last until the end of the test.
        const Language language(french);
        const testing::RowTheme theme;
        QVERIFY(open(u"ada"_s, u"Ada Ngono"_s, {u"principal"_s}, width));
        QStringList chips;
        for (const widgets::Chip* chip : m_window->findChildren<widgets::Chip*>(u"studentHeroChip"_s))
            chips << chip->label();
        // The first three chips are class, level and code, which are data and read the same in
        // both languages. From the fourth on come gender and status, which must be translated.
        QCOMPARE(chips.mid(3),
            french ? (QStringList {u"Féminin"_s, u"Inscrit"_s}) : (QStringList {u"Female"_s, u"Enrolled"_s}));
        const QImage image = testing::grabWidget(m_window.get());
        QVERIFY(testing::distinctColours(image) > 8);
        QVERIFY(!testing::keepScreenshot(
            image, u"students"_s, u"student_detail-"_s + QString::fromLatin1(QTest::currentDataTag()))
                     .isEmpty());
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"pupil page"_s);
    }
};

QTEST_MAIN(TestStudentDetailPage)
#include "test_student_detail_page.moc"
