// A class's page in a window: the header's actions by role, a delete that reports pupils before marks, the
// students tab with each pupil's subjects in an elective level, the subject choice sheet and its save, the
// teachers tab's picker (holders of the subject first) and its writes, the timetable tab (the timetable page kept on
// the class: its settings, the cell dialog, the add action and the clash it makes), and screenshots.
#include "classes_fixture.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/confirm_action.h"
#include "core/widgets/mobile_list_tile.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/subject_choice_form.h"
#include "core/widgets/timetable_grid.h"
#include "features/classes/presentation/class_providers.h"
#include "features/classes/presentation/class_tabs.h"
#include "features/classes/presentation/sub_class_detail_page.h"
#include "features/students/presentation/student_pages.h"
#include "features/timetable/presentation/conflict_banner.h"
#include "features/timetable/presentation/timetable_page.h"
#include "support/event_loop.h"
#include "support/legibility/legibility.h"
#include "support/screenshots/screenshot.h"
#include "support/table_rows.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace classes_test;

namespace {

// Form 5 (elective, 7 periods with the break at 4) in a school of 6 periods with the break at 3: class 5A with
// Maths, Music (for term T1), Art and Physics. Group G: Maths compulsory, Music and Art electives, at most 1.
// Pupils: Ada (no group), Ben (G, Music for the year), Cyd (G, Music for T1, Art for T2), Dee (G, Music for
// T2), Eve (a group that is gone), and Fay, withdrawn, in G with Music and Art for the year. Form 6 (its own
// settings missing): 6A with Maths, and Gus in G.
const QStringList kSchool {
    u"INSERT INTO school (id, name, tt_periods_per_day, tt_break_period) VALUES ('S', 'Lycée', 6, 3)"_s,
    u"INSERT INTO level (id, school_id, name, order_index, allows_subject_choice, tt_periods_per_day, "
    "tt_break_period) VALUES ('L5', 'S', 'Form 5', 5, 1, 7, 4), ('L6', 'S', 'Form 6', 6, 0, NULL, NULL)"_s,
    u"INSERT INTO sub_class (id, school_id, level_id, name) VALUES ('c5a', 'S', 'L5', '5A'), "
    "('c6a', 'S', 'L6', '6A')"_s,
    u"INSERT INTO subject (id, school_id, name) VALUES ('maths', 'S', 'Maths'), ('music', 'S', 'Music'), "
    "('art', 'S', 'Art'), ('phys', 'S', 'Physics'), ('chem', 'S', 'Chemistry')"_s,
    u"INSERT INTO subject_offering (id, school_id, subject_id, sub_class_id, term_id) VALUES "
    "('o-maths', 'S', 'maths', 'c5a', NULL), ('o-music', 'S', 'music', 'c5a', 'T1'), "
    "('o-art', 'S', 'art', 'c5a', NULL), ('o-phys', 'S', 'phys', 'c5a', NULL), ('o6', 'S', 'maths', 'c6a', NULL)"_s,
    u"INSERT INTO subject_group (id, school_id, name, max_electives) VALUES ('G', 'S', 'Sciences', 1)"_s,
    u"INSERT INTO subject_group_level (id, school_id, subject_group_id, level_id) VALUES ('gl', 'S', 'G', 'L5')"_s,
    u"INSERT INTO subject_group_subject (id, school_id, subject_group_id, subject_id, is_compulsory) VALUES "
    "('g1', 'S', 'G', 'maths', 1), ('g2', 'S', 'G', 'music', 0), ('g3', 'S', 'G', 'art', 0)"_s,
    u"INSERT INTO student (id, school_id, first_name, last_name, status, current_sub_class_id, subject_group_id, "
    "student_code) VALUES ('ada', 'S', 'Ada', 'Achu', 'enrolled', 'c5a', NULL, 'LYC-STU-0001'), "
    "('ben', 'S', 'Ben', 'Bell', 'enrolled', 'c5a', 'G', NULL), ('cyd', 'S', 'Cyd', 'Cole', 'enrolled', 'c5a', 'G', "
    "NULL), ('dee', 'S', 'Dee', 'Dane', 'enrolled', 'c5a', 'G', NULL), "
    "('eve', 'S', 'Eve', 'Ebo', 'enrolled', 'c5a', 'gone', NULL), "
    "('fay', 'S', 'Fay', 'Fon', 'withdrawn', 'c5a', 'G', NULL), ('gus', 'S', 'Gus', 'Gam', 'enrolled', 'c6a', 'G', "
    "NULL)"_s,
    u"INSERT INTO student_subject_selection (id, school_id, student_id, subject_id, term_id) VALUES "
    "('sb', 'S', 'ben', 'music', NULL), ('sc1', 'S', 'cyd', 'music', 'T1'), ('sc2', 'S', 'cyd', 'art', 'T2'), "
    "('sd', 'S', 'dee', 'music', 'T2'), ('sf1', 'S', 'fay', 'music', NULL), ('sf2', 'S', 'fay', 'art', NULL), "
    "('sf3', 'S', 'fay', 'maths', NULL), ('sf4', 'S', 'fay', 'art', 'T1')"_s,
    u"INSERT INTO person (id, full_name) VALUES ('P-zed', 'Zed Zama'), ('P-amy', 'Amy Ayuk'), "
    "('P-bob', 'Bob Bam'), ('P-old', 'Old Owono')"_s,
    u"INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES "
    "('r1', 'S', 'P-zed', 'teacher', 1), ('r2', 'S', 'P-zed', 'class_master', 1), "
    "('r3', 'S', 'P-amy', 'accountant', 1), ('r4', 'S', 'P-bob', 'teacher', 1), ('r5', 'S', 'P-old', 'teacher', 0)"_s,
    u"INSERT INTO teacher_subject (id, school_id, person_id, subject_id) VALUES ('ts', 'S', 'P-zed', 'maths')"_s,
};

} // namespace

// Each test runs against a fresh database. init() opens and seeds it, show() builds the scope, the
// window and the page on top of it, and cleanup() takes them down again. Most tests drive the page
// through its widgets, found by object name, and then read the result back with SQL; the two
// repository tests work without a page.
class TestClassDetail : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once for the whole class. The registered builder stands in for the enrolment page: it
    // records which school and class it was asked for, as in "S/c5a", and returns a blank widget.
    // It captures this, so the records land in m_enrolments, which cleanup() empties between
    // tests.
    void initTestCase()
    {
        theme::applyTheme(theme::ThemeMode::light);
        students::registerAddStudentPage([this](QString schoolId, QString subClassId, std::optional<QString>) {
            m_enrolments << schoolId + u"/"_s + subClassId;
            return std::make_unique<QWidget>();
        });
    }

    void init()
    {
        // The database has to exist before seed() runs its statements on it. seed() also empties
        // the queue of outgoing writes, so a test that counts rows in ps_crud sees just what the
        // page wrote after its last seeding.
        m_database = std::make_unique<testing::LocalDatabaseFixture>();
        seed(kSchool);
    }
    void cleanup()
    {
        // The page is a child of the window and dies with it, so the pointer is cleared first. The
        // rest goes in the reverse order of construction: the window, then the scope it is
        // attached to, then the database underneath.
        m_page = nullptr;
        m_window.reset();
        m_scope.reset();
        m_database.reset();
        m_pushed.clear();
        m_enrolments.clear();
    }

    // Each row gives a role and what it may do. The permissions are not nested: the secretary
    // edits subject choices but changes nothing else, while the vice-principal and the IT officer
    // do the opposite and may rename but not delete.
    void headerActionsFollowTheRoles_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("deletes");
        QTest::addColumn<QStringList>("menu");
        QTest::addColumn<bool>("changes"); // names teachers, adds subjects, lessons and pupils
        QTest::addColumn<bool>("editsChoices");
        const QStringList both {u"subClassMenuRename"_s, u"subClassMenuDelete"_s};
        const QStringList rename {u"subClassMenuRename"_s};
        QTest::newRow("principal") << u"principal"_s << true << both << true << true;
        QTest::newRow("proprietor") << u"proprietor"_s << true << both << true << true;
        QTest::newRow("vice-principal") << u"vice_principal"_s << false << rename << true << false;
        QTest::newRow("IT officer") << u"school_it"_s << false << rename << true << false;
        QTest::newRow("secretary") << u"secretary"_s << false << QStringList() << false << true;
        QTest::newRow("teacher") << u"teacher"_s << false << QStringList() << false << false;
    }
    void headerActionsFollowTheRoles()
    {
        QFETCH(QString, role);
        QFETCH(bool, deletes);
        QFETCH(QStringList, menu);
        QFETCH(bool, changes);
        QFETCH(bool, editsChoices);
        show({role}, u"c5a"_s, u"5A"_s, u"Form 5"_s);
        QCOMPARE(m_page->findChild<QLabel*>(u"subClassTitle"_s)->text(), u"5A  ·  Form 5"_s);
        QCOMPARE(m_page->findChild<QToolButton*>(u"subClassDelete"_s) != nullptr, deletes);
        // A page without the menu button leaves this list empty, which is what the secretary and
        // teacher rows expect. The comparison also fixes the order of the entries, rename before
        // delete.
        QStringList entries;
        if (auto* button = m_page->findChild<QToolButton*>(u"subClassMenu"_s))
            for (QAction* action : button->menu()->actions())
                entries << action->objectName();
        QCOMPARE(entries, menu);
        QCOMPARE(m_page->findChild<QPushButton*>(u"classAddStudent"_s) != nullptr, changes);
        QCOMPARE(m_page->findChild<QPushButton*>(u"classAssignMaster"_s) != nullptr, changes);
        QCOMPARE(m_page->findChild<QPushButton*>(u"classAddSubject"_s) != nullptr, changes);
        auto* week = m_page->findChild<timetable::TimetablePage*>();
        // The right to edit is read once the week has loaded, so that the loading state is not
        // mistaken for the answer.
        QTRY_VERIFY(!week->state().loading());
        QCOMPARE(week->state().canEdit(), changes);
        QCOMPARE(week->findChild<QPushButton*>(u"timetableAdd"_s) != nullptr, changes);
        // Waiting for the table first matters for the roles that must have no choice buttons:
        // before the table is drawn there are none for anybody, and the check would pass too
        // early.
        QTRY_VERIFY(m_page->findChild<QWidget*>(u"classStudentsTable"_s));
        QTRY_COMPARE(m_page->findChildren<QPushButton*>(u"classChoiceButton"_s).isEmpty(), !editsChoices);
        if (changes) {
            // The click must reach the builder registered in initTestCase() with this school and
            // class, and the page it returns must be handed to the push callback given in show(),
            // which keeps it in m_pushed.
            QTest::mouseClick(m_page->findChild<QPushButton*>(u"classAddStudent"_s), Qt::LeftButton);
            QCOMPARE(m_enrolments, QStringList {u"S/c5a"_s});
            QCOMPARE(m_pushed.size(), size_t(1));
        }
    }

    // Reads the pupils straight from the repository, without a page. A pupil with no group, or
    // with a group that does not exist, takes every offering of the class. With a group, its
    // compulsory subjects count together with the chosen electives, and a choice made for a term
    // has to fit the term of the offering if that has one.
    void subjectCountsFollowTheGroupAndTheChoices()
    {
        const auto repository = std::make_shared<classes::ClassDetailRepository>();
        QList<classes::ClassStudent> students;
        bool done = false;
        auto source = repository->watchStudents(u"c5a"_s).release();
        // Both callbacks set done, so a failing query ends the wait at once and shows up as a
        // wrong list below instead of as a timeout.
        source->start(
            [&](QList<classes::ClassStudent> value) {
                students = std::move(value);
                done = true;
            },
            [&](std::exception_ptr) { done = true; });
        QTRY_VERIFY(done);
        QStringList counts;
        for (const classes::ClassStudent& student : students)
            counts << student.firstName + u"="_s + QString::number(student.subjectCount);
        // Ada and Eve take all four; Ben Maths and Music; Cyd Maths and Music (chosen for the offering's term) and
        // Art (chosen for another term, the offering has none); Dee only Maths (Music chosen for another term);
        // Fay Maths, Music and Art. Physics is in no group.
        QCOMPARE(counts, (QStringList {u"Ada=4"_s, u"Ben=2"_s, u"Cyd=3"_s, u"Dee=1"_s, u"Eve=4"_s, u"Fay=3"_s}));
        // A level without subject choice: every offering counts.
        students.clear();
        // Reset so that the next wait is for the second class and does not pass on the first
        // result.
        done = false;
        auto other = repository->watchStudents(u"c6a"_s).release();
        other->start(
            [&](QList<classes::ClassStudent> value) {
                students = std::move(value);
                done = true;
            },
            [&](std::exception_ptr) { done = true; });
        QTRY_VERIFY(done);
        QCOMPARE(students.size(), 1);
        // Gus is in group G, but 6A has a single offering, Maths, so his count is 1.
        QCOMPARE(students.first().subjectCount, 1);
    }

    void studentsTabShowsTheSummaryAndFullCodes()
    {
        show({u"secretary"_s}, u"c5a"_s, u"5A"_s, u"Form 5"_s);
        // Six buttons for six pupils: Fay is withdrawn but stays in the class list.
        QTRY_COMPARE(m_page->findChildren<QPushButton*>(u"classChoiceButton"_s).size(), 6);
        QStringList summaries;
        for (auto* button : m_page->findChildren<QPushButton*>(u"classChoiceButton"_s))
            summaries << button->text();
        // The count of 4 is that of a pupil without a group, such as Ada; on failure the message
        // lists every summary found. "Sciences: 2 subjects" can only be Ben, the one pupil of that
        // group with two.
        QVERIFY2(summaries.contains(u"Not chosen yet: 4 subjects"_s), qPrintable(summaries.join(u'|')));
        QVERIFY(summaries.contains(u"Sciences: 2 subjects"_s));
        QTRY_VERIFY(testing::tableTexts(m_page).contains(u"LYC-STU-0001"_s));
    }

    // A page of 25 pupils is taller than the window: the tab scrolls down to the pager, the window keeps its size.
    void aLongClassScrollsDownToItsPager()
    {
        // Thirty more pupils on top of the six seeded ones make 36, enough for a full first page
        // of 25 and a second page behind the pager.
        QStringList pupils;
        for (int i = 0; i < 30; ++i)
            pupils << u"('x%1', 'S', 'Pupil%1', 'Extra', 'enrolled', 'c5a')"_s.arg(i);
        seed({u"INSERT INTO student (id, school_id, first_name, last_name, status, current_sub_class_id) VALUES "_s
            + pupils.join(u", "_s)});
        show({u"secretary"_s}, u"c5a"_s, u"5A"_s, u"Form 5"_s, 1100, 600);
        // The table is drawn again once the level's subject choice is known: its choice buttons show the last one.
        QTRY_COMPARE(m_page->findChildren<QPushButton*>(u"classChoiceButton"_s).size(), 25);
        auto* footer = m_page->findChild<QWidget*>(u"tableFooter"_s);
        QScrollArea* scroll = nullptr;
        // Climbs from the pager to the page. The table's own scroll area is passed over, since it
        // is not the one that moves the tab, and because the loop goes on after a match, the
        // outermost remaining area wins.
        for (QWidget* up = footer->parentWidget(); up && up != m_page; up = up->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(up); area && area->objectName() != u"tableScroll"_s)
                scroll = area;
        QVERIFY(scroll);
        const QRect shown = m_window->rect();
        // The pager counts as shown when its whole rectangle, mapped to window coordinates, lies
        // inside the window; one that is partly cut off does not.
        const auto footerShown
            = [&] { return shown.contains(QRect(footer->mapTo(m_window.get(), QPoint()), footer->size())); };
        // Once the 25 rows are laid out the pager is below the window's edge.
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        // The pager must be out of sight beforehand, otherwise the check after scrolling would
        // prove nothing.
        QVERIFY(!footerShown());
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QTRY_VERIFY(footerShown());
        // A layout that grew the window to fit the rows would also bring the pager into view, so
        // the height has to be the 600 passed to show().
        QCOMPARE(m_window->height(), 600);
    }

    void choiceOverTheMaximumIsRefusedAndNothingWritten()
    {
        // Fay holds Music and Art for the year: more than the group's one.
        show({u"principal"_s}, u"c5a"_s, u"5A"_s, u"Form 5"_s);
        openChoice(u"fay"_s);
        widgets::AppSheet* sheet = openSheet(m_window.get());
        QVERIFY(sheet->findChild<widgets::SubjectChoiceForm*>(u"subjectChoiceForm"_s));
        // Nothing is ticked or cleared here. The form opens with both of Fay's electives, two
        // against a maximum of one, so confirming it as it stands is enough to be refused.
        press(m_window.get(), u"sheetConfirm"_s);
        QTRY_COMPARE(widgets::transientMessageIn(m_window.get()), u"Choose at most 1 elective subject."_s);
        // seed() left the queue empty, so a count of 0 shows that the refused save queued no
        // write.
        QCOMPARE(value(u"SELECT COUNT(*) FROM ps_crud"_s), u"0"_s);
    }

    void savingWithOnlyMusicDropsArtAndKeepsTermRows()
    {
        // Fay's group allows two electives now; she keeps only Music.
        seed({u"UPDATE subject_group SET max_electives = 2 WHERE id = 'G'"_s});
        show({u"principal"_s}, u"c5a"_s, u"5A"_s, u"Form 5"_s);
        openChoice(u"fay"_s);
        widgets::AppSheet* sheet = openSheet(m_window.get());
        auto* form = sheet->findChild<widgets::SubjectChoiceForm*>(u"subjectChoiceForm"_s);
        // The form starts from the electives held for the year. Maths has a year row too (sf3) but
        // is compulsory in the group, so it is not among them.
        QCOMPARE(form->electives(), (QSet<QString> {u"music"_s, u"art"_s}));
        QCheckBox* art = form->electiveBox(u"art"_s);
        QVERIFY(art && art->isChecked());
        art->click();
        QVERIFY(!art->isChecked());
        QCOMPARE(form->electives(), QSet<QString> {u"music"_s});
        press(m_window.get(), u"sheetConfirm"_s);
        // The message appears after the save, so waiting for it makes the reads below see the
        // finished result.
        QTRY_COMPARE(widgets::transientMessageIn(m_window.get()), u"Saved subjects for Fay Fon"_s);
        // Art for the year goes; Music stays; Maths (compulsory everywhere) and Art for T1 survive.
        QCOMPARE(value(u"SELECT group_concat(id) FROM (SELECT id FROM student_subject_selection WHERE student_id = "
                       "'fay' ORDER BY id)"_s),
            u"sf1,sf3,sf4"_s);
        // Reads as changed rows / transactions. Of Fay's four rows only sf2, Art for the year, is
        // removed, which makes one queued change. Rewriting the Music row or the unchanged group
        // would raise the first number; splitting the save would raise the second.
        QCOMPARE(value(u"SELECT COUNT(*) || '/' || COUNT(DISTINCT tx_id) FROM ps_crud"_s), u"1/1"_s);
    }

    // Saving a choice replaces the previous one. The first call puts Ada in G with two year rows,
    // and studentChoice() must read the same back. The second, with Music alone and no group, has
    // to remove the Art row and set the group to NULL.
    void choiceRepositoryWritesAndReads()
    {
        const classes::ClassStructureRepository repository;
        async::runTask(repository.setStudentChoice({u"music"_s, u"art"_s}, u"G"_s, u"S"_s, u"ada"_s));
        QCOMPARE(value(u"SELECT subject_group_id FROM student WHERE id = 'ada'"_s), u"G"_s);
        QCOMPARE(value(u"SELECT COUNT(*) FROM student_subject_selection WHERE student_id = 'ada' AND term_id IS "
                       "NULL"_s),
            u"2"_s);
        const classes::StudentChoice choice = async::runTask(repository.studentChoice(u"ada"_s));
        QCOMPARE(choice.extras, (QSet<QString> {u"music"_s, u"art"_s}));
        QCOMPARE(choice.groupId, std::optional(u"G"_s));
        async::runTask(repository.setStudentChoice({u"music"_s}, std::nullopt, u"S"_s, u"ada"_s));
        // COALESCE turns NULL into a word, because value() returns text and would otherwise not
        // tell NULL from an empty string.
        QCOMPARE(value(u"SELECT COALESCE(subject_group_id, 'none') FROM student WHERE id = 'ada'"_s), u"none"_s);
        QCOMPARE(value(u"SELECT group_concat(subject_id) FROM student_subject_selection WHERE student_id = 'ada'"_s),
            u"music"_s);
    }

    // With the mark on Maths in 5A, both obstacles hold at the same time, so the first message
    // shows which one is looked at first. No confirmation sheet may open and the class must still
    // be there.
    void deletingAClassReportsPupilsBeforeMarks()
    {
        seed({u"INSERT INTO assessment (id, school_id, subject_offering_id) VALUES ('a1', 'S', 'o-maths')"_s,
            u"INSERT INTO mark (id, school_id, assessment_id, student_id, score) VALUES ('m1', 'S', 'a1', 'ada', 12)"_s});
        show({u"principal"_s}, u"c5a"_s, u"5A"_s, u"Form 5"_s);
        QTest::mouseClick(m_page->findChild<QToolButton*>(u"subClassDelete"_s), Qt::LeftButton);
        QTRY_COMPARE(widgets::transientMessageIn(m_window.get()),
            u"Pupils are enrolled here. Move them to another class first."_s);
        QVERIFY(!m_window->findChild<widgets::AppSheet*>());
        QCOMPARE(value(u"SELECT COUNT(*) FROM sub_class WHERE id = 'c5a'"_s), u"1"_s);

        // Withdrawn pupils no longer block the deletion, although they still belong to the class.
        // Once all are withdrawn, the mark is the remaining obstacle and the second message has to
        // replace the first.
        seed({u"UPDATE student SET status = 'withdrawn'"_s});
        QTest::mouseClick(m_page->findChild<QToolButton*>(u"subClassDelete"_s), Qt::LeftButton);
        QTRY_COMPARE(widgets::transientMessageIn(m_window.get()),
            u"Marks have been entered here, and deleting it would erase them, so it cannot be deleted."_s);
    }

    // Without Gus, 6A has neither pupils nor marks, just its Maths offering, so the deletion goes
    // as far as the typed confirmation.
    void deletingAFreeClassClosesThePage()
    {
        seed({u"DELETE FROM student WHERE current_sub_class_id = 'c6a'"_s});
        show({u"proprietor"_s}, u"c6a"_s, u"6A"_s, u"Form 6"_s);
        // The page is destroyed by the deletion it starts. QPointer turns null at that moment,
        // which the raw m_page does not, so this is what the test can wait on.
        const QPointer<classes::SubClassDetailPage> page(m_page);
        QTest::mouseClick(m_page->findChild<QToolButton*>(u"subClassDelete"_s), Qt::LeftButton);
        widgets::AppSheet* sheet = openSheet(m_window.get());
        // Typed in lower case against the name 6A: the confirmation accepts the name whatever its
        // case.
        QTest::keyClicks(sheet->findChild<QLineEdit*>(u"typedDeleteField"_s), u"6a"_s);
        QTest::mouseClick(sheet->findChild<QPushButton*>(u"typedDeleteConfirm"_s), Qt::LeftButton);
        QTRY_VERIFY(!page);
        // The page is gone and the pointer would dangle, so nothing below may use it; the message
        // is looked up in the window, which is still there.
        m_page = nullptr;
        QCOMPARE(widgets::transientMessageIn(m_window.get()), u"6A was deleted."_s);
        // The offerings of the class go with it, so no row is left pointing to a class that no
        // longer exists.
        QCOMPARE(value(u"SELECT COUNT(*) FROM subject_offering WHERE sub_class_id = 'c6a'"_s), u"0"_s);
    }

    // Tab 1 holds the teachers. The test assigns first a subject teacher and then the class master
    // through the same kind of picker, and each time checks that the assignment did not create
    // extra rows in the tables that say what a person may teach or be.
    void teacherPickerListsHoldersFirstAndAssigns()
    {
        show({u"vice_principal"_s}, u"c5a"_s, u"5A"_s, u"Form 5"_s);
        m_page->tabs()->setCurrentIndex(1);
        QTRY_COMPARE(m_page->findChildren<QFrame*>(u"classOfferingCard"_s).size(), 4);
        QFrame* maths = nullptr;
        // The card is found by the id of its offering, so the test does not depend on the order in
        // which the four cards are laid out.
        for (auto* card : m_page->findChildren<QFrame*>(u"classOfferingCard"_s))
            if (card->property("offeringId").toString() == u"o-maths")
                maths = card;
        QVERIFY(maths);
        QTest::mouseClick(maths->findChild<QPushButton*>(u"classAssignTeacher"_s), Qt::LeftButton);
        openSheet(m_window.get());
        QStringList rows;
        // The assignment inside the condition reads the rows again at each attempt, so rows holds
        // the filled picker once the wait ends.
        QTRY_VERIFY(!(rows = pickerRows()).isEmpty());
        // Zed holds Maths; the others by name; Old's only role is inactive.
        QCOMPARE(rows,
            (QStringList {u"Zed Zama|Teaches this subject - "_s, u"Amy Ayuk|Accountant"_s, u"Bob Bam|Teacher"_s}));
        // Zed has two active roles and their order is not fixed, so either is accepted. For the
        // same reason pickerRows() cuts this subtitle short.
        QVERIFY(pickerTile(0)->subtitle() == u"Teaches this subject - Teacher, Class master"_s
            || pickerTile(0)->subtitle() == u"Teaches this subject - Class master, Teacher"_s);
        QTest::mouseClick(pickerTile(0), Qt::LeftButton);
        QTRY_COMPARE(value(u"SELECT teacher_person_id FROM subject_offering WHERE id = 'o-maths'"_s), u"P-zed"_s);
        // Zed already holds Maths, so assigning him must not add a second teacher_subject row.
        QCOMPARE(value(u"SELECT COUNT(*) FROM teacher_subject"_s), u"1"_s);

        // The class master: nobody marked as teaching.
        QTest::mouseClick(m_page->findChild<QPushButton*>(u"classAssignMaster"_s), Qt::LeftButton);
        openSheet(m_window.get());
        QTRY_VERIFY(!(rows = pickerRows()).isEmpty());
        QCOMPARE(rows.size(), 3);
        // Without the subject to put Zed first, the list goes by name: Amy, Bob, Zed. That makes
        // Zed the tile at index 2, the one clicked below.
        QVERIFY(rows.first().startsWith(u"Amy Ayuk|"_s));
        QTest::mouseClick(pickerTile(2), Qt::LeftButton);
        QTRY_COMPARE(value(u"SELECT class_master_person_id FROM sub_class WHERE id = 'c5a'"_s), u"P-zed"_s);
        // Zed already has the class_master role (r2), so the five seeded role rows must stay five.
        QCOMPARE(value(u"SELECT COUNT(*) FROM role_assignment"_s), u"5"_s);
        // The card takes the new name from the database by itself; the page is not opened again,
        // hence the wait.
        QTRY_COMPARE(
            m_page->findChild<QFrame*>(u"classMasterCard"_s)->findChild<QLabel*>(u"cardLine"_s)->text(), u"Zed Zama"_s);
    }

    // 5A offers four of the school's five subjects, so Chemistry is the single row, with an empty
    // subtitle. The new offering is written without a teacher and without a term.
    void addingASubjectOffersWhatTheClassLacks()
    {
        show({u"school_it"_s}, u"c5a"_s, u"5A"_s, u"Form 5"_s);
        m_page->tabs()->setCurrentIndex(1);
        QTest::mouseClick(m_page->findChild<QPushButton*>(u"classAddSubject"_s), Qt::LeftButton);
        openSheet(m_window.get());
        QStringList rows;
        QTRY_VERIFY(!(rows = pickerRows()).isEmpty());
        QCOMPARE(rows, QStringList {u"Chemistry|"_s});
        QTest::mouseClick(pickerTile(0), Qt::LeftButton);
        QTRY_COMPARE(m_page->findChildren<QFrame*>(u"classOfferingCard"_s).size(), 5);
        QCOMPARE(value(u"SELECT COALESCE(teacher_person_id, 'none') || '/' || COALESCE(term_id, 'none') FROM "
                       "subject_offering WHERE subject_id = 'chem'"_s),
            u"none/none"_s);

        // All five subjects are offered now, so the same button must answer with a message instead
        // of an empty picker.
        QTest::mouseClick(m_page->findChild<QPushButton*>(u"classAddSubject"_s), Qt::LeftButton);
        QTRY_COMPARE(widgets::transientMessageIn(m_window.get()),
            u"All subjects are already offered here (or none exist). Add subjects under the Subjects tab first."_s);
    }

    // Form 5 has its own values, 7 periods with the break at 4. Form 6 has NULL in both columns
    // and falls back on the school's 6 and 3.
    void timetableUsesTheLevelsSettingsOverTheSchools_data()
    {
        QTest::addColumn<QString>("subClass");
        QTest::addColumn<int>("periods");
        QTest::addColumn<int>("breakPeriod");
        QTest::newRow("the level's") << u"c5a"_s << 7 << 4;
        QTest::newRow("the school's") << u"c6a"_s << 6 << 3;
    }
    void timetableUsesTheLevelsSettingsOverTheSchools()
    {
        QFETCH(QString, subClass);
        QFETCH(int, periods);
        QFETCH(int, breakPeriod);
        // The class and level names are only titles here; the settings have to be found through
        // the class id.
        show({u"principal"_s}, subClass, u"X"_s, u"Y"_s);
        auto* week = m_page->findChild<timetable::TimetablePage*>();
        QTRY_VERIFY(!week->state().loading());
        QCOMPARE(week->state().periodsPerDay(), std::optional(periods));
        QCOMPARE(week->state().breakPeriod(), std::optional(breakPeriod));
        QCOMPARE(week->state().classId(), std::optional(subClass));
    }

    // The tab is the timetable page's flow: the break opens nothing, an empty cell takes a lesson through the cell
    // dialog, and "Add period" into a taken cell writes a second lesson that the clash banner reports.
    void theClassWeekIsEditedAsOnTheTimetablePage()
    {
        seed({u"INSERT INTO timetable_slot (id, school_id, sub_class_id, subject_id, day_of_week, period, room) "
              "VALUES ('t1', 'S', 'c5a', 'maths', 1, 1, '')"_s});
        show({u"principal"_s}, u"c5a"_s, u"5A"_s, u"Form 5"_s);
        m_page->tabs()->setCurrentIndex(2);
        auto* week = m_page->findChild<timetable::TimetablePage*>();
        widgets::TimetableGrid* grid = nullptr;
        QTRY_VERIFY((grid = week->findChild<widgets::TimetableGrid*>(u"timetableGrid"_s)));
        // The class is fixed by the page around it, so the controls that would switch to another
        // class or to a teacher's week must be missing.
        QVERIFY(!week->findChild<QWidget*>(u"timetableClassPicker"_s));
        QVERIFY(!week->findChild<QPushButton*>(u"timetableScopeByTeacher"_s));

        // Arguments are day and period. Period 4 is the break of Form 5, while the school's is 3,
        // so the refusal also shows that the level's setting is in force.
        week->editCell(1, 4);
        QTRY_COMPARE(widgets::transientMessageIn(m_window.get()), u"That period is the break."_s);
        QVERIFY(!m_window->findChild<widgets::AppSheet*>());

        // Tuesday's period 3 would be the break under the school's settings. In this level it is
        // an ordinary empty cell and must accept a lesson.
        QTest::mouseClick(grid->cellAt(2, 3), Qt::LeftButton);
        widgets::AppSheet* sheet = openSheet(m_window.get());
        // The lesson does not exist yet, so the dialog offers no delete.
        QVERIFY(!sheet->findChild<QPushButton*>(u"lessonDelete"_s));
        // The spaces around the room are typed on purpose: the stored value below is B12 without
        // them. No subject is picked, so the one the dialog starts with, Art, is what gets saved.
        QTest::keyClicks(sheet->findChild<QLineEdit*>(u"lessonRoom"_s), u" B12 "_s);
        press(m_window.get(), u"sheetConfirm"_s);
        QTRY_COMPARE(value(u"SELECT group_concat(subject_id || '/' || room) FROM timetable_slot WHERE day_of_week = 2 "
                           "AND period = 3"_s),
            u"art/B12"_s);
        // openSheet() returns whichever sheet it finds, so the first dialog has to be gone before
        // the next one is opened.
        QTRY_VERIFY(!m_window->findChild<widgets::AppSheet*>());

        QVERIFY(!week->findChild<timetable::ConflictBanner*>());
        QTRY_VERIFY(week->findChild<QPushButton*>(u"timetableAdd"_s));
        // Confirming without touching a field stores the lesson in the cell the dialog starts on,
        // Monday period 1, which Maths already takes. The clash does not stop the save: two
        // lessons are then in that cell, and the banner, absent until now, reports them.
        QTest::mouseClick(week->findChild<QPushButton*>(u"timetableAdd"_s), Qt::LeftButton);
        openSheet(m_window.get());
        press(m_window.get(), u"sheetConfirm"_s);
        QTRY_COMPARE(value(u"SELECT COUNT(*) FROM timetable_slot WHERE day_of_week = 1 AND period = 1"_s), u"2"_s);
        QTRY_VERIFY(week->findChild<timetable::ConflictBanner*>());
        QCOMPARE(week->findChild<QLabel*>(u"timetableClashLine"_s)->text(), u"• 5A has 2 lessons on Mon P1"_s);
    }

    // Each tab of the class page, wide and narrow, in both languages and both themes, legible.
    void screenshots_data()
    {
        // Each pair is the name used for the screenshot and the index of the tab to show; the
        // index reaches the test as view.
        testing::addPageScreenshotRows({{u"detail"_s, 0}, {u"detail-teachers"_s, 1}, {u"detail-timetable"_s, 2}});
    }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        QFETCH(int, view);
        // Its destructor sets English again, also when a failed check leaves the test early, so a
        // French row cannot change the texts that later tests compare.
        const Language language(french);
        const testing::RowTheme theme;
        // One lesson with a room and one without, so the timetable picture contains both kinds of
        // cell.
        seed({u"INSERT INTO timetable_slot (id, school_id, sub_class_id, subject_id, day_of_week, period, room) "
              "VALUES ('t1', 'S', 'c5a', 'maths', 1, 1, 'B12'), ('t2', 'S', 'c5a', 'art', 3, 5, '')"_s});
        show({u"principal"_s}, u"c5a"_s, u"5A"_s, u"Form 5"_s, width);
        m_page->tabs()->setCurrentIndex(view);
        // The students table is awaited for every tab, including those where it is not the one on
        // show.
        QTRY_VERIFY(m_page->findChild<QWidget*>(u"classStudentsTable"_s));
        quillora::testing::settle();
        // The pupils' statuses read in the interface's language.
        if (view == 0)
            QVERIFY(testing::tableTexts(m_page).contains(french ? u"Retiré"_s : u"Withdrawn"_s));
        const QImage image = testing::grabWidget(m_window.get());
        // A blank or barely drawn window has few colours, so this rules out keeping an empty
        // picture.
        QVERIFY(testing::distinctColours(image) > 8);
        QVERIFY(!testing::keepScreenshot(image, u"classes"_s, QString::fromLatin1(QTest::currentDataTag())).isEmpty());
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"class page"_s);
    }

private:
    // The scope is attached to the window before the page is built inside it, so the page finds
    // its providers from the start. The window owns the page through its parent, while m_page
    // merely points to it. Pages that the page wants to open are not shown but collected in
    // m_pushed, where they live until cleanup().
    void show(QStringList roles, const QString& subClassId, const QString& name, const QString& level, int width = 1100,
        int height = 860)
    {
        m_scope = scopeFor(std::move(roles));
        m_window = std::make_unique<QWidget>();
        m_scope->attach(m_window.get());
        m_window->resize(width, height);
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_page = new classes::SubClassDetailPage(
            {u"S"_s, subClassId, name, level,
                [this](std::unique_ptr<QWidget> page) { m_pushed.push_back(std::move(page)); }},
            m_window.get());
        layout->addWidget(m_page);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void openChoice(const QString& studentId)
    {
        QPushButton* button = nullptr;
        // The table is drawn after the page and may be drawn again, so the buttons are searched
        // anew until the one carrying this pupil's id turns up.
        QTRY_VERIFY([&] {
            for (auto* candidate : m_page->findChildren<QPushButton*>(u"classChoiceButton"_s))
                if (candidate->property("studentId").toString() == studentId)
                    button = candidate;
            return button != nullptr;
        }());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    widgets::MobileListTile* pickerTile(int index) const
    {
        // The property is tested before its value, because a missing one converts to 0 and any
        // ordinary list tile would then pass for row 0. Past the last row the result is null,
        // which ends the loop in pickerRows().
        for (auto* tile : m_window->findChildren<widgets::MobileListTile*>())
            if (tile->property("pickerRow").isValid() && tile->property("pickerRow").toInt() == index)
                return tile;
        return nullptr;
    }

    // The open picker's rows as "label|subtitle", the subtitle cut after " - " for holders of the subject.
    QStringList pickerRows() const
    {
        QStringList rows;
        // Asks for rows 0, 1, 2 and so on until there is no tile. A picker that is still loading
        // gives an empty list, which is what the callers wait to see change.
        for (int i = 0; auto* tile = pickerTile(i); ++i) {
            QString subtitle = tile->subtitle();
            if (subtitle.startsWith(u"Teaches this subject - "_s))
                subtitle = u"Teaches this subject - "_s;
            rows << tile->title() + u"|"_s + subtitle;
        }
        return rows;
    }

    // Declared in the order they are built, each resting on the one before: database, scope,
    // window.
    std::unique_ptr<testing::LocalDatabaseFixture> m_database;
    std::unique_ptr<state::ProviderScope> m_scope;
    std::unique_ptr<QWidget> m_window;
    classes::SubClassDetailPage* m_page = nullptr;
    std::vector<std::unique_ptr<QWidget>> m_pushed;
    QStringList m_enrolments;
};

// Supplies main() with a widget application. The class is declared in this source file, so the moc
// output has to be included after it.
QTEST_MAIN(TestClassDetail)
#include "test_class_detail.moc"
