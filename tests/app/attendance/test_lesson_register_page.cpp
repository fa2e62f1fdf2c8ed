// The attendance shell in a window: the views each role gets, a teacher taking a lesson's register with the mouse
// and who may save it, the lesson statistics of a day and of a class, and the three pages as they show in both
// languages, both widths and both themes.
#include "lesson_fixture.h"

#include "core/widgets/one_line_label.h"
#include "core/widgets/overview_strip.h"
#include "core/widgets/paginated_table.h"
#include "core/widgets/snack_bar.h"
#include "features/attendance/presentation/attendance_shell.h"
#include "features/attendance/presentation/class_attendance_page.h"
#include "features/attendance/presentation/class_stats_page.h"
#include "support/legibility/legibility.h"
#include "support/motion_rest.h"
#include "support/screenshots/screenshot.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::attendance;
using namespace attendance_test;
using namespace classes_test;

namespace {

using View = AttendanceShell::View;

// Tuesday 4 March 2025.
const QDate kTuesday(2025, 3, 4);

// Form 2B on 4 March: English and Maths both at period 2 (Ada absent in English, Ben present in Maths), Cy absent
// at period 5; Form 3A once present; and on earlier days Ada absent once, Cy twice.
const QString kRegisters
    = u"INSERT INTO class_attendance_record (id, school_id, student_id, sub_class_id, subject_id, on_date, period, "
      "status) VALUES ('r1', 'S', 'p1', 'c2b', 'en', '2025-03-04', 2, 'absent'), "
      "('r2', 'S', 'p2', 'c2b', 'ma', '2025-03-04', 2, 'present'), "
      "('r3', 'S', 'p3', 'c2b', 'en', '2025-03-04', 5, 'absent'), "
      "('r4', 'S', 'p1', 'c3a', 'ma', '2025-03-04', 1, 'present'), "
      "('r5', 'S', 'p1', 'c2b', 'en', '2025-03-03', 1, 'absent'), "
      "('r6', 'S', 'p3', 'c2b', 'en', '2025-03-03', 1, 'absent'), "
      "('r7', 'S', 'p3', 'c2b', 'en', '2025-03-02', 1, 'absent')"_s;

} // namespace

// Each test row gets its own local database, filled by init(). show() builds the provider scope
// and the window over it, and the test then drives the window through widgets found by object
// name. Clicks take effect through the event loop, so a check after a click mostly waits with a
// QTRY macro, and a direct check follows where an earlier wait has already settled the state. The
// private helpers look widgets up afresh at each call, because pages and rolls are replaced while
// a test runs.
class TestLessonRegisterPage : public QObject {
    Q_OBJECT

    PrintingScreens m_printing;

private Q_SLOTS:
    void initTestCase() { m_printing.start(QStringLiteral(QUILLORA_TEST_ASSETS)); }
    void init()
    {
        // The fixture has to exist before seed() can write. init() runs before every data row too,
        // so a register saved in one row does not show up in the next.
        m_database = std::make_unique<testing::LocalDatabaseFixture>();
        seed(kSchool);
        seed(kLessons);
    }
    void cleanup()
    {
        // Goes from user to used: the window is attached to the scope, and the pages in it read
        // the database, so the window goes first and the database last.
        m_window.reset();
        m_scope.reset();
        m_database.reset();
    }

    // The column "page" names the widget that must be showing right after the shell opens. For
    // roles without views that is the label attendanceShellNone, and the segment list is empty.
    void theShellOffersTheViewsOfTheRoles_data()
    {
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<QStringList>("segments");
        QTest::addColumn<QString>("page");
        const QStringList all {u"Attendance"_s, u"Class attendance"_s, u"Class attendance statistics"_s};
        const QStringList lessons {u"Class attendance"_s, u"Class attendance statistics"_s};
        QTest::newRow("discipline master") << QStringList {u"discipline_master"_s} << all << u"attendancePage"_s;
        QTest::newRow("principal") << QStringList {u"principal"_s} << all << u"attendancePage"_s;
        QTest::newRow("teacher") << QStringList {u"teacher"_s} << lessons << u"classAttendancePage"_s;
        QTest::newRow("guidance counsellor")
            << QStringList {u"guidance_counselor"_s} << lessons << u"classAttendancePage"_s;
        QTest::newRow("accountant") << QStringList {u"accountant"_s} << QStringList {} << u"attendanceShellNone"_s;
        QTest::newRow("proprietor") << QStringList {u"proprietor"_s} << QStringList {} << u"attendanceShellNone"_s;
    }
    void theShellOffersTheViewsOfTheRoles()
    {
        QFETCH(QStringList, roles);
        QFETCH(QStringList, segments);
        QFETCH(QString, page);
        show(roles, u"P-me"_s, 1280);
        QStringList shown;
        // Segments are recognised by the prefix of their object name. The message label shares the
        // prefix but is not a QPushButton, so it stays out of the list. The comparison covers the
        // order of the segments as well as their texts.
        for (auto* segment : m_window->findChildren<QPushButton*>()) {
            if (segment->objectName().startsWith(u"attendanceShell"_s) && segment->isVisible())
                shown << segment->text();
        }
        QCOMPARE(shown, segments);
        auto* current = m_window->findChild<QWidget*>(page);
        QVERIFY(current && current->isVisible());
        if (segments.isEmpty()) {
            // The cast holds because the page expected in the rows without segments is the label
            // attendanceShellNone. These rows end here, as there is no segment to click.
            QCOMPARE(static_cast<QLabel*>(current)->text(), u"Only the discipline master takes the school register."_s);
            return;
        }
        // The statistics segment turns to the statistics; the pick holds.
        QTest::mouseClick(m_window->findChild<QPushButton*>(u"attendanceShellStats"_s), Qt::LeftButton);
        QTRY_VERIFY(m_window->findChild<ClassStatsPage*>());
        // findChild() also finds hidden widgets, so this checks that the former page has left the
        // window and is not merely hidden behind the statistics.
        QVERIFY(!m_window->findChild<ClassAttendancePage*>());
        QCOMPARE(m_window->findChild<AttendanceShell*>()->shownView(), std::optional(View::stats));
    }

    // The rows vary person, role and lesson separately. The last two use the same person and the
    // same lesson and differ in the role alone, so the role must be what turns the button off
    // there.
    void whoMaySave_data()
    {
        QTest::addColumn<QString>("person");
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<QString>("lesson");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("the lesson's teacher")
            << u"P-me"_s << QStringList {u"teacher"_s} << u"Form 2B · English · Period 2"_s << true;
        // The lesson can still be picked, since P-me teaches it, but without an offering in P-me's
        // name and without being class master the save button stays off.
        QTest::newRow("a lesson offered to nobody, not its class master")
            << u"P-me"_s << QStringList {u"teacher"_s} << u"Form 2B · History · Extra period (not on the timetable)"_s
            << false;
        QTest::newRow("the class master, for another teacher's lesson")
            << u"P-master"_s << QStringList {u"class_master"_s} << u"Form 3A · Maths · Period 2"_s << true;
        QTest::newRow("the class master without a teaching role")
            << u"P-master"_s << QStringList {u"guidance_counselor"_s} << u"Form 3A · Maths · Period 2"_s << false;
    }
    void whoMaySave()
    {
        QFETCH(QString, person);
        QFETCH(QStringList, roles);
        QFETCH(QString, lesson);
        show(roles, person, 1280);
        choose(u"classAttendanceLesson"_s, lesson);
        QPushButton* save = nullptr;
        // The condition assigns as it tests: the lookup is repeated until the button exists, and
        // `save` then holds it for the checks below.
        QTRY_VERIFY((save = m_window->findChild<QPushButton*>(u"classAttendanceSave"_s)) != nullptr);
        QFETCH(bool, enabled);
        // A button that starts out disabled matches `false` at once, before the choice has taken
        // effect. This wait alone would therefore prove little for the refused rows, and the
        // comparison is made again after settling.
        QTRY_COMPARE(save->isEnabled(), enabled);
        // The lesson's access is read from the local store, whose reads complete at once: once what the choice
        // posted has run, the button holds its last state.
        testing::settle();
        QCOMPARE(save->isEnabled(), enabled);
    }

    // Runs from an unchosen lesson to the stored rows: choose, tick, change the mode, save, then
    // compare the message, the database and the reloaded roll.
    void aTeacherTakesTheRegisterWithTheMouse()
    {
        show({u"teacher"_s}, u"P-me"_s, 1280);
        QCOMPARE(printButton()->isEnabled(), false);
        choose(u"classAttendanceLesson"_s, u"Form 2B · English · Period 2"_s);
        // Form 2B's roll has three pupils, Ada, Ben and Cy, and the ticks come in that order, so
        // index 1 below is Ben.
        QTRY_COMPARE(ticks().size(), 3);
        QVERIFY(printButton()->isEnabled());
        QCOMPARE(ticks()[0]->text(), u"1.  Ada Abe"_s);
        // Ticking Ben, then ticking who is here: the ticks start again, and nobody ticked is everyone absent.
        QTest::mouseClick(ticks()[1], Qt::LeftButton, {}, QPoint(8, ticks()[1]->height() / 2));
        QCOMPARE(saveButton()->text(), u"Mark attendance (1 ticked)"_s);
        QTest::mouseClick(m_window->findChild<QPushButton*>(u"classAttendanceModePresentees"_s), Qt::LeftButton);
        QTRY_COMPARE(saveButton()->text(), u"Mark attendance (0 ticked)"_s);
        // ticks() builds a new list at each call, so the result is kept: both iterators of none_of
        // must come from the same list.
        const QList<QCheckBox*> cleared = ticks();
        QVERIFY(std::none_of(cleared.cbegin(), cleared.cend(), [](QCheckBox* tick) { return tick->isChecked(); }));
        QCOMPARE(
            label(u"classAttendanceModeHint"_s), u"Everyone you do not tick is recorded absent for this period."_s);
        QTRY_VERIFY(saveButton()->isEnabled());
        QTest::mouseClick(saveButton(), Qt::LeftButton);
        QTRY_COMPARE(widgets::transientMessageIn(m_window.get()), u"Register saved"_s);
        // The inner query sorts by pupil so that group_concat joins the rows in a fixed order.
        // With 0 ticked in the mode "presentees", each of the three pupils is stored as absent for
        // period 2.
        QCOMPARE(value(u"SELECT group_concat(student_id || '=' || status || ':' || marking_mode || ':' || period, ' ') "
                       "FROM (SELECT * FROM class_attendance_record ORDER BY student_id)"_s),
            u"p1=absent:presentees:2 p2=absent:presentees:2 p3=absent:presentees:2"_s);
        // The roll is read again and shows what was recorded.
        QTRY_COMPARE(labels(u"classAttendanceStatus"_s), (QStringList {u"Absent"_s, u"Absent"_s, u"Absent"_s}));
    }

    // The numbers are worked from kRegisters. The page opens on today, which has no rows, and is
    // then moved to 4 March 2025.
    void theStatisticsOfADayAndOfAClass()
    {
        seed({kRegisters});
        // A principal's shell opens on the school register, so the statistics have to be reached
        // by their segment.
        show({u"principal"_s}, u"P-me"_s, 1280);
        QTest::mouseClick(m_window->findChild<QPushButton*>(u"attendanceShellStats"_s), Qt::LeftButton);
        ClassStatsPage* stats = nullptr;
        QTRY_VERIFY((stats = m_window->findChild<ClassStatsPage*>()) != nullptr);
        // Today has no register yet.
        QTRY_VERIFY(visible(u"classStatsNoDay"_s));
        QVERIFY(!visible(u"classStatsStrip"_s));
        QVERIFY(visible(u"classStatsPickClass"_s));
        // Until a date is entered, the pupils' range starts 14 days before today.
        QCOMPARE(stats->fromField()->text(), QDate::currentDate().addDays(-14).toString(Qt::ISODate));
        // Both dates are in place before refresh(), so the day's figures and the later pupil
        // totals are for 4 March and for 1 to 4 March.
        stats->dayField()->setText(u"2025-03-04"_s);
        stats->fromField()->setText(u"2025-03-01"_s);
        stats->refresh();
        // Form 2B's two lessons at period 2 count once.
        QTRY_VERIFY(visible(u"classStatsStrip"_s));
        // Form 2B has periods 2 and 5 and Form 3A has period 1, which makes 3. The day's four rows
        // are two present (r2, r4) and two absent (r1, r3), so the rate is 2 of 4, or 50%.
        QCOMPARE(tiles(), (QStringList {u"Periods 3"_s, u"Present 2"_s, u"Absent 2"_s, u"Rate 50%"_s}));
        auto* day = m_window->findChild<widgets::PaginatedTable<ClassDayStat>*>(u"classStatsDayTable"_s);
        QVERIFY(day);
        // After the id and the name come periods, present and absent. Form 2B has 2 periods, Ben
        // present, and Ada and Cy absent.
        QCOMPARE(day->rows().value(0), (ClassDayStat {u"c2b"_s, u"Form 2B"_s, 2, 1, 2}));
        // Sorting "Absent" once puts the class with the fewest absences first.
        sortBy(day, u"Absent"_s);
        // rows() is not reordered by sorting; shownRows() holds indexes into it in display order.
        // Form 2B is row 0, so a table left unsorted would fail here.
        QCOMPARE(day->rows().value(day->shownRows().value(0)).name, u"Form 3A"_s);

        // Choosing Form 2B shows its pupils over 1 to 4 March, and sorting "Absent" once puts the most absent first.
        stats->chooseClass(u"c2b"_s);
        widgets::PaginatedTable<StudentClassStat>* pupils = nullptr;
        // The first wait is for the table to exist, the next for it to be visible; the rows are
        // compared after both.
        QTRY_VERIFY(
            (pupils = m_window->findChild<widgets::PaginatedTable<StudentClassStat>*>(u"classStatsPupilTable"_s)));
        QTRY_VERIFY(visible(u"classStatsPupilTable"_s));
        // Totals follow the pupil, not the class of the lesson: Ada's 3 include her present row in
        // Form 3A (r4) beside the absences r1 and r5. Ben has r2 alone, and Cy is absent in r3, r6
        // and r7.
        QCOMPARE(pupils->rows(),
            (QList<StudentClassStat> {{u"Ada Abe"_s, 3, 2}, {u"Ben Bello"_s, 1, 0}, {u"Cy Chi"_s, 3, 3}}));
        sortBy(pupils, u"Absent"_s);
        // Here the first click sorts downwards, unlike in the day table: Cy with 3 absences comes
        // before Ada with 2 and Ben with 0. Ada is row 0 of rows(), so an unsorted table would
        // fail.
        QCOMPARE(pupils->rows().value(pupils->shownRows().value(0)).fullName, u"Cy Chi"_s);
    }

    void screenshots_data() { testing::addPageScreenshotRows(); }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        // Language and theme are held by local objects that last until the row ends. They stand
        // before show() so that the shell is built with both already in force.
        const Language language(french);
        const testing::RowTheme theme;
        seed({kRegisters});
        // With the principal's role the shell opens on the school register. The lesson page does
        // not exist yet, so show() cannot set its date and the test does so after the click.
        show({u"principal"_s, u"teacher"_s}, u"P-me"_s, width);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());

        // The lesson register with its roll.
        QTest::mouseClick(m_window->findChild<QPushButton*>(u"attendanceShellClasses"_s), Qt::LeftButton);
        ClassAttendancePage* lessons = nullptr;
        QTRY_VERIFY((lessons = m_window->findChild<ClassAttendancePage*>()) != nullptr);
        lessons->setDate(kTuesday);
        // Only the word for the period is translated in the picker's entry; class and subject
        // names come from the data and are the same in both languages.
        choose(u"classAttendanceLesson"_s,
            french ? u"Form 2B · English · Période 2"_s : u"Form 2B · English · Period 2"_s);
        QTRY_COMPARE(ticks().size(), 3);
        keep(u"lesson-register"_s, tag);

        // The statistics of 4 March with Form 2B's pupils.
        QTest::mouseClick(m_window->findChild<QPushButton*>(u"attendanceShellStats"_s), Qt::LeftButton);
        ClassStatsPage* stats = nullptr;
        QTRY_VERIFY((stats = m_window->findChild<ClassStatsPage*>()) != nullptr);
        // Waits for the page's first load, of today without a register, before the dates are
        // changed.
        QTRY_VERIFY(visible(u"classStatsNoDay"_s));
        stats->dayField()->setText(u"2025-03-04"_s);
        stats->fromField()->setText(u"2025-03-01"_s);
        stats->chooseClass(u"c2b"_s);
        // The class is chosen straight after the dates, without refresh(), so the picture has to
        // wait for the day's table as well as the pupils' table.
        QTRY_VERIFY(visible(u"classStatsPupilTable"_s) && visible(u"classStatsDayTable"_s));
        keep(u"lesson-statistics"_s, tag);

        // The daily register inside the shell.
        QTest::mouseClick(m_window->findChild<QPushButton*>(u"attendanceShellSchool"_s), Qt::LeftButton);
        QTRY_VERIFY(visible(u"attendancePage"_s));
        QTRY_VERIFY(visible(u"attendanceClassPicker"_s));
        keep(u"attendance-shell"_s, tag);
    }

private:
    // Meant to be called once per test row, after cleanup() has emptied the members: assigning a
    // new scope while an old window still stood would destroy the scope that window is attached
    // to.
    void show(QStringList roles, const QString& person, int width)
    {
        m_scope = scopeFor(std::move(roles), person);
        m_window = std::make_unique<QWidget>();
        // The scope is attached to the window before the shell is created inside it, so the shell
        // can find its providers from the start.
        m_scope->attach(m_window.get());
        m_window->resize(width, 900);
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new AttendanceShell(m_window.get()));
        m_window->show();
        // Child widgets report isVisible() only once the window is shown, and the lookups below
        // rely on it.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The page is there only when the shell opens on the lessons, as for a teacher. The date
        // is fixed because the lessons on offer depend on the weekday; with today's date the tests
        // would change from day to day.
        if (auto* lessons = m_window->findChild<ClassAttendancePage*>())
            lessons->setDate(kTuesday);
    }

    // Waits for animations to end, so that the picture does not catch one halfway. More than 8
    // distinct colours rules out a blank window. The picture is stored before legibility is
    // checked, so a failure there still leaves an image to look at.
    void keep(const QString& name, const QString& tag)
    {
        QVERIFY(testing::cameToRest(m_window.get()));
        const QImage image = testing::grabWidget(m_window.get());
        QVERIFY(testing::distinctColours(image) > 8);
        QVERIFY(!testing::keepScreenshot(image, name, tag).isEmpty());
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), name);
    }

    // Opens the picker named `name` with a click and clicks the entry labelled `label` in its menu.
    void choose(const QString& name, const QString& label)
    {
        // Waits for a visible widget of that name, since the picker may appear only after the page
        // has loaded.
        QWidget* pill = nullptr;
        QTRY_VERIFY((pill = visibleChild(name)) != nullptr);
        QTest::mouseClick(pill, Qt::LeftButton);
        QWidget* entry = nullptr;
        // The menu is a top-level window of its own and not a child of m_window, so the search
        // covers the application's top-level widgets. It finds the label by its exact text and
        // returns the label's parent, which is the entry that takes the click.
        QTRY_VERIFY(entry = [&]() -> QWidget* {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == u"pickerDropdown"_s && top->isVisible())
                    for (auto* text : top->findChildren<widgets::OneLineLabel*>(u"dropdownLabel"_s))
                        if (text->text() == label)
                            return text->parentWidget();
            return nullptr;
        }());
        // The click position is computed from the entry's size, so the entry must have been laid
        // out first.
        QTRY_VERIFY(entry->width() > 0);
        // Closing the menu may delete the entry. The QPointer turns null in that case, so the wait
        // accepts a deleted entry as well as a hidden one, and the next step starts with the menu
        // closed.
        QPointer<QWidget> chosen(entry);
        QTest::mouseClick(entry, Qt::LeftButton, {}, QPoint(entry->width() / 2, entry->height() / 2));
        QTRY_VERIFY(!chosen || !chosen->isVisible());
    }

    template <typename T> void sortBy(widgets::PaginatedTable<T>* table, const QString& header)
    {
        // The search stays inside the given table because both tables of the page have a header
        // "Absent". The word `template` is required as the table's type depends on T.
        for (auto* text : table->template findChildren<widgets::OneLineLabel*>(u"tableHeaderText"_s)) {
            if (text->text() == header && text->isVisible()) {
                QTest::mouseClick(text->parentWidget(), Qt::LeftButton);
                return;
            }
        }
        // Reached only when no visible header has the text, since a successful click returns from
        // the loop.
        QFAIL(qPrintable(u"no header "_s + header));
    }

    // Several widgets may share a name, or one may linger hidden, so this returns the first that
    // is visible, or null. isVisible() is also false when a parent is hidden.
    QWidget* visibleChild(const QString& name) const
    {
        for (auto* found : m_window->findChildren<QWidget*>(name)) {
            if (found->isVisible())
                return found;
        }
        return nullptr;
    }
    bool visible(const QString& name) const { return visibleChild(name) != nullptr; }

    // Returns the checkboxes in the order of the roll. Do not keep the pointers across a change of
    // lesson or a save, as the roll is read again then; call this again instead.
    QList<QCheckBox*> ticks() const
    {
        QList<QCheckBox*> shown;
        for (auto* tick : m_window->findChildren<QCheckBox*>(u"classAttendanceTick"_s)) {
            if (tick->isVisible())
                shown << tick;
        }
        return shown;
    }
    // Null while the lesson page is not shown, so callers use it only after that page has opened.
    QPushButton* saveButton() const { return m_window->findChild<QPushButton*>(u"classAttendanceSave"_s); }
    QPushButton* printButton() const { return m_window->findChild<QPushButton*>(u"classAttendancePrint"_s); }
    // A missing label gives an empty string, so the comparison in the test fails with a readable
    // text instead of a null access.
    QString label(const QString& name) const
    {
        auto* found = m_window->findChild<QLabel*>(name);
        return found ? found->text() : QString();
    }
    QStringList labels(const QString& name) const
    {
        QStringList texts;
        for (auto* found : m_window->findChildren<QLabel*>(name)) {
            if (found->isVisible())
                texts << found->text();
        }
        return texts;
    }
    // Joins label and value, for example "Periods" and "3" to "Periods 3". Visibility is not
    // checked here, so the caller first waits for the strip.
    QStringList tiles() const
    {
        QStringList texts;
        for (auto* tile : m_window->findChildren<widgets::StatTile*>())
            texts << tile->label() + u' ' + tile->value();
        return texts;
    }

    // Members are destroyed in reverse order, so this sequence gives window, scope, database, the
    // same as cleanup().
    std::unique_ptr<testing::LocalDatabaseFixture> m_database;
    std::unique_ptr<state::ProviderScope> m_scope;
    std::unique_ptr<QWidget> m_window;
};

QTEST_MAIN(TestLessonRegisterPage)
#include "test_lesson_register_page.moc"
