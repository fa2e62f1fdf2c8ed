// The guidance page in a window, opened before the sign-in has resolved: who sees the caseload and the
// assignment panel, the caseload following assignments and pupils' classes live, assigning and removing, writing
// a wellbeing note (and one that fails), and the page in both languages, wide and narrow, light and dark.
#include "../discipline/pastoral_window.h"

#include "core/widgets/app_sheet.h"
#include "core/widgets/chip.h"
#include "core/widgets/snack_bar.h"
#include "features/guidance/presentation/assignments_panel.h"
#include "features/guidance/presentation/caseload_tile.h"
#include "features/guidance/presentation/guidance_page.h"
#include "features/guidance/presentation/guidance_providers.h"
#include "support/event_loop.h"
#include "support/legibility/legibility.h"
#include "support/screenshots/screenshot.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace pastoral_test;

namespace {

// The signed-in Mo Etoa follows 1A and 2B (three pupils), Cy Counsel follows 3C; Old Counsel's role has ended.
const QStringList kSchool {
    u"INSERT INTO school (id, name, default_language) VALUES ('S', 'Lycée de Bonabéri', 'en')"_s,
    u"INSERT INTO person (id, auth_user_id, full_name) VALUES ('P-me', 'user-1', 'Mo Etoa'), "
    "('P-cc', NULL, 'Cy Counsel'), ('P-old', NULL, 'Old Counsel'), ('P-t', NULL, 'Tee Teacher')"_s,
    u"INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES "
    "('r1', 'S', 'P-me', 'guidance_counselor', 1), ('r2', 'S', 'P-cc', 'guidance_counselor', 1), "
    "('r3', 'S', 'P-old', 'guidance_counselor', 0), ('r4', 'S', 'P-t', 'teacher', 1)"_s,
    u"INSERT INTO sub_class (id, school_id, name) VALUES ('c1', 'S', '1A'), ('c2', 'S', '2B'), ('c3', 'S', '3C')"_s,
    u"INSERT INTO student (id, school_id, first_name, last_name, current_sub_class_id) VALUES "
    "('s1', 'S', 'Ada', 'Obi', 'c1'), ('s2', 'S', 'Ben', 'Eze', 'c1'), ('s3', 'S', 'Cy', 'Ndi', 'c2'), "
    "('s4', 'S', 'Di', 'Ola', 'c3')"_s,
    u"INSERT INTO counselor_assignment (id, school_id, person_id, sub_class_id) VALUES "
    "('a1', 'S', 'P-me', 'c1'), ('a2', 'S', 'P-me', 'c2'), ('a3', 'S', 'P-cc', 'c3'), ('a4', 'S', 'P-old', 'c3')"_s,
    u"INSERT INTO wellbeing_note (id, school_id, student_id, counselor_person_id, category, note, created_at) VALUES "
    "('n1', 'S', 's1', 'P-cc', 'academic', 'Struggles in maths', '2026-02-01T10:00:00Z'), "
    "('n2', 'S', 's1', NULL, 'sleep', 'Tired', '2026-02-03T08:00:00Z')"_s,
};

using Window = PastoralWindow<guidance::GuidancePage>;

// Collects the texts of the labels with this object name, in the order findChildren returns them.
// Hidden labels are skipped, and so are labels inside a hidden parent, so the result is empty
// until the window shows them.
QStringList shownLabels(QWidget* parent, const QString& name)
{
    QStringList texts;
    for (auto* label : parent->findChildren<QLabel*>(name)) {
        if (label->isVisible())
            texts << label->text();
    }
    return texts;
}

// Returns an empty string while the chip is missing or hidden, so callers can poll it with
// QTRY_COMPARE before the page has been built.
QString caseloadSummary(QWidget* page)
{
    auto* chip = page->findChild<widgets::Chip*>(u"guidanceCaseloadSummary"_s);
    return chip && chip->isVisible() ? chip->label() : QString();
}

widgets::AppSheet* sheetIn(QWidget* window)
{
    widgets::AppSheet* sheet = nullptr;
    // QTRY_VERIFY leaves its function with a plain return, which does not compile in a function
    // that returns a pointer, hence the lambda returning void. If no sheet appears in time, the
    // failure is recorded and the caller gets null.
    [&] { QTRY_VERIFY((sheet = window->findChild<widgets::AppSheet*>()) != nullptr); }();
    return sheet;
}

} // namespace

class TestGuidancePage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { theme::applyTheme(theme::ThemeMode::light); }
    // Runs before each test and each data row, so edits to the seeded school never reach the next
    // one. The fixture comes first because seed() is not handed a database and needs one in place.
    void init()
    {
        m_database = std::make_unique<testing::LocalDatabaseFixture>();
        seed(kSchool);
    }
    // The windows are locals of the test functions, so they are already destroyed when the
    // database is released here.
    void cleanup() { m_database.reset(); }

    // The caseload depends on the counsellor role, the panel on the principal or IT role. Someone
    // holding both kinds of role gets both parts, and a teacher gets neither.
    void eachRoleSeesItsPart_data()
    {
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<bool>("caseload");
        QTest::addColumn<bool>("panel");
        QTest::newRow("counsellor") << QStringList {u"guidance_counselor"_s} << true << false;
        QTest::newRow("counsellor and IT officer")
            << QStringList {u"guidance_counselor"_s, u"school_it"_s} << true << true;
        QTest::newRow("principal") << QStringList {u"principal"_s} << false << true;
        QTest::newRow("teacher") << QStringList {u"teacher"_s} << false << false;
    }
    void eachRoleSeesItsPart()
    {
        QFETCH(QStringList, roles);
        QFETCH(bool, caseload);
        QFETCH(bool, panel);
        Window window(roles);
        QVERIFY(window.signedIn());
        auto* panelWidget = window.page->findChild<guidance::AssignmentsPanel*>();
        QTRY_COMPARE(bool(panelWidget), panel);
        if (caseload) {
            // Mo Etoa follows 1A with Ada and Ben and 2B with Cy Ndi, which makes three pupils in
            // two classes. Di Ola is in 3C and stays out.
            QTRY_COMPARE(window.page->findChildren<guidance::CaseloadTile*>().size(), 3);
            QCOMPARE(caseloadSummary(window.page), u"3 students · 2 classes"_s);
            // The order is by class, then by last name: Eze and Obi from 1A, then Ndi from 2B.
            // Sorting by last name alone would put Ndi before Obi. Other tests click the tile at
            // index 1 and count on it being Ada Obi.
            QCOMPARE(shownLabels(window.page, u"guidanceCaseloadName"_s),
                (QStringList {u"Ben Eze"_s, u"Ada Obi"_s, u"Cy Ndi"_s}));
        } else {
            QVERIFY(!window.page->findChild<QWidget*>(u"guidanceCaseload"_s));
            QVERIFY(window.page->findChildren<guidance::CaseloadTile*>().isEmpty());
        }
        if (panel) {
            // Only active counsellors are offered; every assignment whose people are known is listed.
            QTRY_COMPARE(shownLabels(window.page, u"guidanceAssignmentCounselor"_s),
                (QStringList {u"Cy Counsel"_s, u"Mo Etoa"_s, u"Mo Etoa"_s, u"Old Counsel"_s}));
            QTRY_VERIFY(window.page->findChild<QPushButton*>(u"guidanceAssign"_s));
            // Nothing has been chosen in the panel yet, so there is nothing to assign.
            QVERIFY(!window.page->findChild<QPushButton*>(u"guidanceAssign"_s)->isEnabled());
        }
        if (caseload && panel) {
            // Both positions are mapped to the page because y() is relative to each widget's own
            // parent and could not be compared directly. The caseload has to come above the panel.
            auto* first = window.page->findChildren<guidance::CaseloadTile*>().first();
            QVERIFY(first->mapTo(window.page, QPoint()).y() < panelWidget->mapTo(window.page, QPoint()).y());
        }
        // Notes belong to the sheet that a tile opens, so none may show on the page itself,
        // whatever the role.
        QVERIFY(window.page->findChildren<QWidget*>(u"guidanceNote"_s).isEmpty());
    }

    void theCaseloadFollowsAssignmentsAndClasses()
    {
        // Both roles are needed: the counsellor role brings the caseload, the principal role
        // brings the panel with its remove buttons.
        Window window({u"guidance_counselor"_s, u"principal"_s});
        QTRY_COMPARE(caseloadSummary(window.page), u"3 students · 2 classes"_s);
        // Di Ola moves from 3C to 1A. That class now has three pupils and 2B still has one, so the
        // total is four in two classes.
        m_database->execute(u"UPDATE student SET current_sub_class_id = 'c1' WHERE id = 's4'"_s);
        QTRY_COMPARE(caseloadSummary(window.page), u"4 students · 2 classes"_s);
        // Cy Ndi was the only pupil in 2B. The assignment to 2B remains, yet the summary falls to
        // one class, so it counts classes that have pupils and not assignments.
        m_database->execute(u"UPDATE student SET current_sub_class_id = 'c3' WHERE id = 's3'"_s);
        QTRY_COMPARE(caseloadSummary(window.page), u"3 students · 1 class"_s);
        // Removing 1A from the panel empties the caseload; the notes stay.
        QTRY_COMPARE(window.page->findChildren<QToolButton*>(u"guidanceRemoveAssignment"_s).size(), 4);
        const auto removeButtons = window.page->findChildren<QToolButton*>(u"guidanceRemoveAssignment"_s);
        // The panel lists assignments by counsellor name: Cy Counsel, Mo Etoa twice, Old Counsel.
        // Index 1 is therefore Mo Etoa's first class, 1A, and changing the seeded names or classes
        // can shift it.
        QTest::mouseClick(removeButtons.at(1), Qt::LeftButton);
        // The row left over is the assignment to 2B, which has no pupils by now. That is why the
        // caseload is empty although one class is still assigned.
        QTRY_COMPARE(value(u"SELECT COUNT(*) FROM counselor_assignment WHERE person_id = 'P-me'"_s), u"1"_s);
        QTRY_VERIFY(window.page->findChildren<guidance::CaseloadTile*>().isEmpty());
        QVERIFY(window.page->findChild<QWidget*>(u"guidanceNoClasses"_s));
        QCOMPARE(value(u"SELECT COUNT(*) FROM wellbeing_note"_s), u"2"_s);
    }

    void assigningTwiceWritesOneRow()
    {
        const guidance::GuidanceRepository repository;
        async::runTask(repository.assign(u"P-cc"_s, u"S"_s, u"c1"_s));
        async::runTask(repository.assign(u"P-cc"_s, u"S"_s, u"c1"_s));
        QCOMPARE(value(u"SELECT COUNT(*) FROM counselor_assignment WHERE person_id = 'P-cc' AND sub_class_id = 'c1' "
                       "AND version = 0"_s),
            u"1"_s);
        // ps_crud is PowerSync's queue of local changes waiting for upload. One entry means that
        // the second call queued nothing and that seeding leaves no entries behind. The count has
        // to be read before unassign() makes a further change.
        QCOMPARE(value(u"SELECT COUNT(*) FROM ps_crud"_s), u"1"_s);
        const QString id
            = value(u"SELECT id FROM counselor_assignment WHERE person_id = 'P-cc' AND sub_class_id = 'c1'"_s);
        async::runTask(repository.unassign(id));
        QCOMPARE(value(u"SELECT COUNT(*) FROM counselor_assignment WHERE person_id = 'P-cc' AND sub_class_id = 'c1'"_s),
            u"0"_s);
        // Old Counsel is left out because the role is inactive, Tee Teacher because the role is a
        // different one. The remaining names come back in alphabetical order.
        QStringList names;
        for (const guidance::GuidanceChoice& choice : async::runTask(repository.counselors(u"S"_s)))
            names << choice.name;
        QCOMPARE(names, (QStringList {u"Cy Counsel"_s, u"Mo Etoa"_s}));
    }

    void aNoteIsWrittenAndListed()
    {
        Window window({u"guidance_counselor"_s});
        QTRY_COMPARE(window.page->findChildren<guidance::CaseloadTile*>().size(), 3);
        QTest::mouseClick(window.page->findChildren<guidance::CaseloadTile*>().at(1), Qt::LeftButton);
        widgets::AppSheet* sheet = sheetIn(&window.window);
        // Notes are listed newest first. The category "sleep" is shown just as stored, while
        // "academic" gets a display name, so an unfamiliar category still appears in the list.
        QTRY_COMPARE(shownLabels(sheet, u"guidanceNoteTitle"_s),
            (QStringList {u"sleep  ·  2026-02-03"_s, u"Academic  ·  2026-02-01"_s}));
        // The newer note has no counsellor id, so a general word stands in for the author's name.
        QCOMPARE(shownLabels(sheet, u"guidanceNoteAuthor"_s), (QStringList {u"Counselor"_s, u"Cy Counsel"_s}));
        auto* field = sheet->findChild<QPlainTextEdit*>(u"guidanceNoteField"_s);
        auto* add = sheet->findChild<QPushButton*>(u"guidanceAddNote"_s);
        // A blank note writes nothing.
        QTest::keyClicks(field, u"   "_s);
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(value(u"SELECT COUNT(*) FROM ps_crud"_s), u"0"_s);
        // A note that fails keeps its text and can be added again.
        m_database->execute(u"CREATE TRIGGER refuse_notes BEFORE INSERT ON wellbeing_note "
                            "BEGIN SELECT RAISE(ABORT, 'disk is full'); END"_s);
        QTest::keyClicks(field, u" Worried about exams "_s);
        QTest::mouseClick(add, Qt::LeftButton);
        QTRY_VERIFY(widgets::transientMessageIsError(sheet));
        // A click on a disabled button does nothing, so the second attempt has to wait until the
        // button is usable again.
        QTRY_VERIFY(add->isEnabled());
        QVERIFY(!field->toPlainText().trimmed().isEmpty());
        m_database->execute(u"DROP TRIGGER refuse_notes"_s);
        // Nothing is typed again before this click, so the note can only be saved from the text
        // the field kept after the failure.
        QTest::mouseClick(add, Qt::LeftButton);
        // The text was typed with blanks around it and must be stored without them. The category
        // was never picked, so "academic" is the preset one, and the author is the signed-in
        // person.
        QTRY_COMPARE(value(u"SELECT COUNT(*) FROM wellbeing_note WHERE student_id = 's1' AND note = 'Worried about "
                           "exams' AND category = 'academic' AND counselor_person_id = 'P-me' AND version = 0 AND "
                           "follow_up_on IS NULL AND school_id = 'S'"_s),
            u"1"_s);
        // The field is emptied only once the note is saved; after the failed attempt it still held
        // its text.
        QTRY_VERIFY(field->toPlainText().isEmpty());
        // Just written, it has no date yet and comes after the dated notes.
        QTRY_COMPARE(shownLabels(sheet, u"guidanceNoteTitle"_s).size(), 3);
        QCOMPARE(shownLabels(sheet, u"guidanceNoteTitle"_s).last(), u"Academic  ·  "_s);
        QCOMPARE(shownLabels(sheet, u"guidanceNoteAuthor"_s).last(), u"Mo Etoa"_s);
    }

    // The page and a pupil's notes, wide and narrow, in both languages and both themes.
    void screenshots_data() { testing::addPageScreenshotRows({{u"page"_s, 0}, {u"notes"_s, 1}}); }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        QFETCH(int, view);
        // The theme and language objects are created before the window, so the page is built with
        // them in effect. Locals are destroyed in reverse order, so the window goes first and the
        // two settings last.
        const testing::RowTheme theme;
        const testing::ShownLanguage language(french);
        Window window({u"guidance_counselor"_s, u"principal"_s}, width);
        QTRY_COMPARE(window.page->findChildren<guidance::CaseloadTile*>().size(), 3);
        // Waits for all four assignments as well as the three tiles, so the image is not taken
        // while the page is half filled.
        QTRY_COMPARE(shownLabels(window.page, u"guidanceAssignmentCounselor"_s).size(), 4);
        QWidget* shown = &window.window;
        if (view == 1) {
            QTest::mouseClick(window.page->findChildren<guidance::CaseloadTile*>().at(1), Qt::LeftButton);
            // From here on only the sheet is grabbed and checked for legibility, not the window
            // behind it.
            shown = sheetIn(&window.window);
            QTRY_COMPARE(shownLabels(shown, u"guidanceNoteTitle"_s).size(), 2);
        }
        testing::settle();
        const QImage image = testing::grabWidget(shown);
        // A blank or unpainted widget has only a few colours, so requiring more than eight catches
        // an empty image.
        QVERIFY(testing::distinctColours(image) > 8);
        // The data tag differs for each row and is passed along as the name, which keeps the
        // images of different rows apart.
        QVERIFY(!testing::keepScreenshot(image, u"guidance"_s, QString::fromLatin1(QTest::currentDataTag())).isEmpty());
        QUILLORA_VERIFY_LEGIBLE(shown, view == 1 ? u"wellbeing notes"_s : u"guidance"_s);
    }

private:
    std::unique_ptr<testing::LocalDatabaseFixture> m_database;
};

// Widgets need a full QApplication, which this macro creates, so the guiless variant would not do
// here.
QTEST_MAIN(TestGuidancePage)
#include "test_guidance_page.moc"
