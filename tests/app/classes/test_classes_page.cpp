// The classes page in a window: what each role sees, adding a level through its dialog, deleting a level (refused
// while a pupil is enrolled, else after the typed confirmation, with its classes, offerings and lessons in one
// upload), the printed lists and a print through the printing plug-in, opening a class, and screenshots.
#include "classes_fixture.h"

#include "core/platform/engine_access.h"
#include "core/print/pdf_theme.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/chip.h"
#include "core/widgets/snack_bar.h"
#include "engine/engine_messenger.h"
#include "features/classes/presentation/class_print.h"
#include "features/classes/presentation/class_providers.h"
#include "features/classes/presentation/classes_page.h"
#include "features/classes/presentation/level_card.h"
#include "features/classes/presentation/sub_class_detail_page.h"
#include "support/event_loop.h"
#include "support/fake_printing.h"
#include "support/legibility/legibility.h"
#include "support/legibility/shown_text_list.h"
#include "support/pdf_text.h"
#include "support/screenshots/screenshot.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace classes_test;

namespace {

// Form 1 (order 1: 1A with two enrolled pupils and a withdrawn one, 1C mastered by P-me), Form 2 (order 2,
// exam class, elective: 2A with one pupil), Form 3 (order 3, no class), and a second "Form 1" (order 4: 4A with
// one pupil).
const QStringList kSchool {
    u"INSERT INTO school (id, name, default_language) VALUES ('S', 'Lycée de Bonabéri', 'en')"_s,
    u"INSERT INTO level (id, school_id, name, order_index, is_exam_class, allows_subject_choice) VALUES "
    "('L1', 'S', 'Form 1', 1, 0, 0), ('L2', 'S', 'Form 2', 2, 1, 1), ('L3', 'S', 'Form 3', 3, 0, 0), "
    "('L4', 'S', 'Form 1', 4, 0, 0)"_s,
    u"INSERT INTO sub_class (id, school_id, level_id, name, class_master_person_id) VALUES "
    "('c1a', 'S', 'L1', '1A', 'P-ann'), ('c1c', 'S', 'L1', '1C', 'P-me'), ('c2a', 'S', 'L2', '2A', NULL), "
    "('c4a', 'S', 'L4', '4A', NULL)"_s,
    u"INSERT INTO person (id, full_name) VALUES ('P-ann', 'Ann Abena'), ('P-me', 'Mo Etoa')"_s,
    u"INSERT INTO student (id, school_id, first_name, last_name, status, current_sub_class_id) VALUES "
    "('s1', 'S', 'Ada', 'A', 'enrolled', 'c1a'), ('s2', 'S', 'Bea', 'B', 'enrolled', 'c1a'), "
    "('s3', 'S', 'Cy', 'C', 'withdrawn', 'c1a'), ('s4', 'S', 'Di', 'D', 'enrolled', 'c2a'), "
    "('s5', 'S', 'Ed', 'E', 'enrolled', 'c4a')"_s,
};

// Names of the class chips in the order of the widget tree. The search goes by object name, so the
// chips for adding a class, named "levelAddChip", are not counted.
QStringList chipNames(QWidget* page)
{
    QStringList names;
    for (auto* chip : page->findChildren<widgets::Chip*>(u"classChip"_s))
        names << chip->label();
    return names;
}

} // namespace

// Each test seeds a database, opens the page in a window with show(), drives it by clicks and
// keys, and then checks both the widgets and the rows. The page reaches its data through the scope
// attached to the window, and pages it opens land in m_pushed instead of a navigator.
class TestClassesPage : public QObject {
    Q_OBJECT

    classes_test::PrintingScreens m_printing;

private Q_SLOTS:
    // Started once for the whole class, so the recorded prints outlive a single test and cleanup()
    // has to empty them.
    void initTestCase() { m_printing.start(QStringLiteral(QUILLORA_TEST_ASSETS)); }

    void init()
    {
        m_database = std::make_unique<testing::LocalDatabaseFixture>();
        seed(kSchool);
    }
    void cleanup()
    {
        // The page is a child of the window and dies with it, so its pointer is cleared first. The
        // window goes before the scope its widgets read from, and the scope before the database
        // behind it.
        m_page = nullptr;
        m_window.reset();
        m_scope.reset();
        m_database.reset();
        m_pushed.clear();
        // Without this, a test expecting exactly one print would also count those of earlier
        // tests.
        m_printing.prints->prints.clear();
    }

    // Managers and the roles that oversee every class (a vice-principal, a proprietor: their pupils page lists
    // every pupil) see every level; only managers get the level actions; a teacher sees the classes they lead.
    void eachRoleSeesItsView_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("seesAll");
        QTest::addColumn<bool>("manages");
        QTest::newRow("principal") << u"principal"_s << true << true;
        QTest::newRow("IT officer") << u"school_it"_s << true << true;
        QTest::newRow("vice-principal") << u"vice_principal"_s << true << false;
        QTest::newRow("proprietor") << u"proprietor"_s << true << false;
        QTest::newRow("teacher") << u"teacher"_s << false << false;
    }
    void eachRoleSeesItsView()
    {
        QFETCH(QString, role);
        QFETCH(bool, seesAll);
        QFETCH(bool, manages);
        show({role}, 1280);
        // The levels arrive after the page is shown, so the test waits for the first chip before
        // it counts anything.
        QTRY_VERIFY(!m_page->findChildren<widgets::Chip*>(u"classChip"_s).isEmpty());
        const auto cards = m_page->findChildren<QFrame*>(u"levelCard"_s);
        if (seesAll) {
            QCOMPARE(cards.size(), 4);
            QCOMPARE(chipNames(m_page), (QStringList {u"1A"_s, u"1C"_s, u"2A"_s, u"4A"_s}));
            // Index 2 is Form 3, which has no class: zero takes the plural, whereas the teacher's
            // card below checks the singular.
            QCOMPARE(
                m_page->findChildren<QLabel*>(u"levelCardCount"_s).at(2)->text(), u"0 sub-classes  ·  tap to open"_s);
        } else {
            // Mo Etoa masters 1C and teaches nothing.
            QCOMPARE(cards.size(), 1);
            QCOMPARE(chipNames(m_page), QStringList {u"1C"_s});
            QCOMPARE(m_page->findChild<QLabel*>(u"levelCardCount"_s)->text(), u"1 sub-class  ·  tap to open"_s);
        }
        if (manages) {
            // One menu and one adding chip for each of the four cards, the empty Form 3 included.
            QCOMPARE(m_page->findChildren<QToolButton*>(u"levelMenu"_s).size(), 4);
            QCOMPARE(m_page->findChildren<widgets::Chip*>(u"levelAddChip"_s).size(), 4);
            QTRY_VERIFY(m_page->findChild<QPushButton*>(u"classesAddLevel"_s)->isVisible());
        } else {
            // findChild also finds hidden widgets, so a null result means that the control does
            // not exist for this role, not merely that it is hidden.
            QVERIFY(!m_page->findChild<QToolButton*>(u"levelMenu"_s));
            QVERIFY(!m_page->findChild<widgets::Chip*>(u"levelAddChip"_s));
            QVERIFY(!m_page->findChild<QPushButton*>(u"classesAddLevel"_s));
        }
    }

    void addingALevelTrimsItsNameAndBlankAddsNothing()
    {
        show({u"principal"_s}, 1280);
        QTRY_VERIFY(m_page->findChild<QPushButton*>(u"classesAddLevel"_s));
        QTest::mouseClick(m_page->findChild<QPushButton*>(u"classesAddLevel"_s), Qt::LeftButton);
        widgets::AppSheet* sheet = openSheet(m_window.get());
        QTest::keyClicks(sheet->findChild<QLineEdit*>(u"levelName"_s), u"  Form 5 "_s);
        // Both boxes are ticked so that the stored flags, 1 and 1, differ from a plain level's 0
        // and 0.
        sheet->findChild<QCheckBox*>(u"levelExamClass"_s)->setChecked(true);
        auto* elective = sheet->findChild<QCheckBox*>(u"levelElective"_s);
        // The help text describes the current state of the box: it is read once unticked and again
        // after ticking, when its opening words must change.
        QCOMPARE(sheet->findChild<QLabel*>(u"levelElectiveHelp"_s)->text(),
            u"Every student takes every subject of their class. Turn this on for levels where students choose a "
            "subject group."_s);
        elective->setChecked(true);
        QVERIFY(sheet->findChild<QLabel*>(u"levelElectiveHelp"_s)->text().startsWith(u"Every student of this level"_s));
        press(m_window.get(), u"sheetConfirm"_s);
        // The name is stored without the typed spaces, and the order is 5 because the highest
        // seeded order is 4.
        QTRY_COMPARE(value(u"SELECT group_concat(name || '/' || order_index || '/' || is_exam_class || '/' || "
                           "allows_subject_choice) FROM level WHERE order_index = 5"_s),
            u"Form 5/5/1/1"_s);
        // The page is not reloaded: the fifth card comes from the live view following the insert.
        QTRY_COMPARE(m_page->findChildren<QFrame*>(u"levelCard"_s).size(), 5);

        QTest::mouseClick(m_page->findChild<QPushButton*>(u"classesAddLevel"_s), Qt::LeftButton);
        sheet = openSheet(m_window.get());
        QTest::keyClicks(sheet->findChild<QLineEdit*>(u"levelName"_s), u"   "_s);
        // A name of spaces only is accepted as a way out: the sheet closes, and the level count
        // stays at the 5 reached above.
        press(m_window.get(), u"sheetConfirm"_s);
        QTRY_VERIFY(!m_window->findChild<widgets::AppSheet*>());
        QCOMPARE(value(u"SELECT COUNT(*) FROM level"_s), u"5"_s);
    }

    void deletingALevelWithAPupilIsRefused()
    {
        show({u"principal"_s}, 1280);
        QTRY_COMPARE(m_page->findChildren<QFrame*>(u"levelCard"_s).size(), 4);
        // Card 0 is the first Form 1, whose class 1A has two enrolled pupils.
        triggerMenu(0, u"levelMenuDelete"_s);
        QTRY_COMPARE(widgets::transientMessageIn(m_window.get()),
            u"Pupils are enrolled here. Move them to another class first."_s);
        // The refusal comes before the confirmation, so nobody types a level's name only to be
        // turned down.
        QVERIFY(!m_window->findChild<widgets::AppSheet*>());
        QCOMPARE(value(u"SELECT COUNT(*) FROM sub_class WHERE level_id = 'L1'"_s), u"2"_s);
    }

    void deletingALevelAsksForItsNameAndTakesItsClassesAlong()
    {
        // 2A's pupil leaves; its offering and lesson go with it.
        seed({u"UPDATE student SET status = 'withdrawn' WHERE id = 's4'"_s,
            u"INSERT INTO subject (id, school_id, name) VALUES ('maths', 'S', 'Maths')"_s,
            u"INSERT INTO subject_offering (id, school_id, subject_id, sub_class_id) VALUES ('o2a', 'S', 'maths', "
            "'c2a')"_s,
            u"INSERT INTO timetable_slot (id, school_id, sub_class_id, day_of_week, period) VALUES ('t2a', 'S', "
            "'c2a', 1, 1)"_s});
        show({u"school_it"_s}, 1280);
        QTRY_COMPARE(m_page->findChildren<QFrame*>(u"levelCard"_s).size(), 4);
        // Card 1 is Form 2. Its only pupil was withdrawn above, and a withdrawn pupil does not
        // block the deletion.
        triggerMenu(1, u"levelMenuDelete"_s);
        widgets::AppSheet* sheet = openSheet(m_window.get());
        QCOMPARE(sheet->findChild<QLabel*>(u"typedDeleteMessage"_s)->text(),
            u"Removes the level and all its classes. Not possible while any of them has pupils, marks or lesson "
            "registers.\n\nIt goes to the Recycle bin, where the principal can restore it (Settings, Recycle bin)."_s);
        auto* confirm = sheet->findChild<QPushButton*>(u"typedDeleteConfirm"_s);
        QVERIFY(!confirm->isEnabled());
        // The typed name is matched leniently: letter case, outer spaces and the doubled inner
        // space do not matter, so this counts as "Form 2".
        QTest::keyClicks(sheet->findChild<QLineEdit*>(u"typedDeleteField"_s), u" form  2 "_s);
        QVERIFY(confirm->isEnabled());
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTRY_COMPARE(widgets::transientMessageIn(m_window.get()), u"Form 2 was deleted."_s);
        // Read without waiting: by the time the message is shown, the deletion must already be in
        // the database.
        QCOMPARE(value(u"SELECT COUNT(*) FROM level WHERE id = 'L2'"_s), u"0"_s);
        QCOMPARE(value(u"SELECT COUNT(*) FROM subject_offering"_s), u"0"_s);
        QCOMPARE(value(u"SELECT COUNT(*) FROM timetable_slot"_s), u"0"_s);
        // Four changes in one transaction: level L2, class c2a, offering o2a and lesson t2a.
        // Seeded rows left in the upload queue would raise the count.
        QCOMPARE(value(u"SELECT COUNT(*) || '/' || COUNT(DISTINCT tx_id) FROM ps_crud"_s), u"4/1"_s);
        QTRY_COMPARE(m_page->findChildren<QFrame*>(u"levelCard"_s).size(), 3);
    }

    void printedListsCountEnrolledPupilsPerLevel()
    {
        show({u"principal"_s}, 1280);
        QTRY_COMPARE(m_page->findChildren<QFrame*>(u"levelCard"_s).size(), 4);
        // Read through the page's own scope, so the tables are built from the same repository as
        // the page uses.
        const auto repository = state::scopeFor(m_page).read(classes::classDetailRepositoryProvider);
        // The ids are given backwards on purpose: the rows below must still come in level order,
        // then by class name.
        const QList<classes::ClassLine> lines
            = async::runTask(repository->classLines({u"c4a"_s, u"c2a"_s, u"c1c"_s, u"c1a"_s}));
        const print::PrintableTable classesTable = classes::classListTable(lines);
        QCOMPARE(classesTable.headers, (QStringList {u"Class"_s, u"Level"_s, u"Students"_s, u"Class master"_s}));
        // 1A counts 2, not 3, because its withdrawn pupil is left out. 1C is listed with 0, and a
        // class without a master prints a dash.
        QCOMPARE(classesTable.rows,
            (QList<QStringList> {{u"1A"_s, u"Form 1"_s, u"2"_s, u"Ann Abena"_s},
                {u"1C"_s, u"Form 1"_s, u"0"_s, u"Mo Etoa"_s}, {u"2A"_s, u"Form 2"_s, u"1"_s, u"-"_s},
                {u"4A"_s, u"Form 1"_s, u"1"_s, u"-"_s}}));
        // The two levels named "Form 1" keep their own pupils.
        QList<classes::LevelView> shown;
        // The levels are taken from the cards themselves, so the table is checked for what the
        // page shows, in that order.
        for (auto* card : m_page->findChildren<classes::LevelCard*>(u"levelCard"_s))
            shown << card->level();
        const print::PrintableTable levelTable = classes::levelListTable(shown, lines);
        QCOMPARE(levelTable.headers, (QStringList {u"Level"_s, u"Classes"_s, u"Students"_s, u"Exam class"_s}));
        // Pupils are added up by level id. The first Form 1 has 2 + 0 = 2 and the last has 1;
        // adding up by name would print 3 for both.
        QCOMPARE(levelTable.rows,
            (QList<QStringList> {{u"Form 1"_s, u"2"_s, u"2"_s, u"No"_s}, {u"Form 2"_s, u"1"_s, u"1"_s, u"Yes"_s},
                {u"Form 3"_s, u"0"_s, u"0"_s, u"No"_s}, {u"Form 1"_s, u"1"_s, u"1"_s, u"No"_s}}));

        // Through the page: the title prompt, then one document for the printing plug-in.
        QTRY_VERIFY(m_page->findChild<QPushButton*>(u"printClasses"_s)->isVisible());
        QTest::mouseClick(m_page->findChild<QPushButton*>(u"printClasses"_s), Qt::LeftButton);
        // If the prompt never opens, the failure prints the page's transient message, which may
        // tell why.
        QTRY_VERIFY2(m_window->findChild<QPushButton*>(u"printConfirm"_s),
            qPrintable(widgets::transientMessageIn(m_window.get())));
        QTest::mouseClick(m_window->findChild<QPushButton*>(u"printConfirm"_s), Qt::LeftButton);
        QTRY_COMPARE(m_printing.prints->prints.size(), 1);
        QCOMPARE(m_printing.prints->prints.first().name, u"Class list"_s);
        // A PDF file starts with these four characters, so this tells a real document from empty
        // or other data.
        QVERIFY(m_printing.prints->prints.first().pdf.startsWith("%PDF"));
    }

    // "Print levels" and "Print classes" print under the school's letterhead, their translated cells in the
    // school's document language.
    void theListsPrintUnderTheLetterhead_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("absent");
        // The last column is a text that must not be printed, here the French "Yes", to catch a
        // cell in the wrong language. The school's name is expected in capitals although it is
        // stored in mixed case.
        QTest::newRow("levels") << u"printLevels"_s << u"en"_s
                                << QStringList {u"LYCÉE DE BONABÉRI"_s, u"Level list"_s, u"Form 2"_s, u"Yes"_s}
                                << u"Oui"_s;
        // "Form 2" stays as it is in the French list: level names are the school's own data, and
        // only headings and cells such as Yes and No are translated.
        QTest::newRow("levels, French school")
            << u"printLevels"_s << u"fr"_s
            << QStringList {u"LYCÉE DE BONABÉRI"_s, u"Liste des niveaux"_s, u"Form 2"_s, u"Oui"_s} << u"Yes"_s;
        QTest::newRow("classes, French school")
            << u"printClasses"_s << u"fr"_s << QStringList {u"LYCÉE DE BONABÉRI"_s, u"1A"_s, u"Ann Abena"_s}
            << u"Printed by"_s;
    }
    void theListsPrintUnderTheLetterhead()
    {
        QFETCH(QString, button);
        QFETCH(QString, language);
        QFETCH(QStringList, shown);
        QFETCH(QString, absent);
        // Only the school's row changes, not the language of the application, so French text in
        // the document must come from the school's setting. It is written before the page opens.
        seed({u"UPDATE school SET default_language = '%1' WHERE id = 'S'"_s.arg(language)});
        show({u"principal"_s}, 1280);
        QTRY_COMPARE(m_page->findChildren<QFrame*>(u"levelCard"_s).size(), 4);
        QTRY_VERIFY(m_page->findChild<QPushButton*>(button)->isVisible());
        QTest::mouseClick(m_page->findChild<QPushButton*>(button), Qt::LeftButton);
        QTRY_VERIFY(m_window->findChild<QPushButton*>(u"printConfirm"_s));
        QTest::mouseClick(m_window->findChild<QPushButton*>(u"printConfirm"_s), Qt::LeftButton);
        QTRY_COMPARE(m_printing.prints->prints.size(), 1);
        // The pages are joined and runs of white space reduced to one space, so a text broken over
        // two lines still matches.
        const QString pdf = testing::pdfPages(m_printing.prints->prints.first().pdf).join(u'\n').simplified();
        // On failure the whole extracted text is printed, which shows whether a text is missing or
        // misplaced.
        QVERIFY2(testing::firstOutOfOrder(pdf, shown).isEmpty(), qPrintable(pdf));
        QVERIFY2(!pdf.contains(absent), qPrintable(pdf));
    }

    void classesPrintWithoutClassesHasNothing()
    {
        // Pupils go before the classes they point to. The levels stay, so the page still shows its
        // four cards and only the class list is empty.
        seed({u"DELETE FROM student"_s, u"DELETE FROM sub_class"_s});
        show({u"principal"_s}, 1280);
        QTRY_COMPARE(m_page->findChildren<QFrame*>(u"levelCard"_s).size(), 4);
        auto* print = m_page->findChild<QPushButton*>(u"printClasses"_s);
        // The button is not disabled for an empty list; the click answers with a message and
        // nothing reaches the printing plug-in.
        QVERIFY(print->isEnabled());
        QTRY_VERIFY(print->isVisible());
        QTest::mouseClick(print, Qt::LeftButton);
        QTRY_COMPARE(widgets::transientMessageIn(m_window.get()), u"There is nothing to print."_s);
        QVERIFY(m_printing.prints->prints.isEmpty());
    }

    void aChipOpensItsClass()
    {
        show({u"teacher"_s}, 1280);
        QTRY_COMPARE(chipNames(m_page), QStringList {u"1C"_s});
        // The teacher sees a single chip, so the first one found is that of 1C.
        QTest::mouseClick(m_page->findChild<widgets::Chip*>(u"classChip"_s), Qt::LeftButton);
        // Checked without waiting: the click hands the new page over before it returns.
        QCOMPARE(m_pushed.size(), size_t(1));
        // Only a look at the page: m_pushed keeps owning it until cleanup().
        auto* opened = qobject_cast<classes::SubClassDetailPage*>(m_pushed.front().get());
        QVERIFY(opened);
        QCOMPARE(opened->findChild<QLabel*>(u"subClassTitle"_s)->text(), u"1C  ·  Form 1"_s);
    }

    void screenshots_data() { testing::addPageScreenshotRows(); }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        // Set before show(), so the page is built in the row's language from the start.
        const Language language(french);
        const testing::RowTheme theme;
        show({u"principal"_s}, width);
        QTRY_COMPARE(m_page->findChildren<QFrame*>(u"levelCard"_s).size(), 4);
        // The first card is Form 1 with its two classes, which checks the translated plural as
        // well.
        QCOMPARE(m_page->findChild<QLabel*>(u"levelCardCount"_s)->text(),
            french ? u"2 sous-classes  ·  appuyer pour ouvrir"_s : u"2 sub-classes  ·  tap to open"_s);
        quillora::testing::settle();
        const QImage image = testing::grabWidget(m_window.get());
        // A blank or unpainted window has very few colours, so more than 8 shows that something
        // was drawn.
        QVERIFY(testing::distinctColours(image) > 8);
        QVERIFY(!testing::keepScreenshot(image, u"classes"_s, QString::fromLatin1(QTest::currentDataTag())).isEmpty());
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"classes page"_s);
    }

    // The page opened in the other language, then switched to the row's, shows the texts of the page opened in
    // the row's language, and stays legible.
    void theLanguageSwitchMatchesAPageBuiltInIt_data() { testing::addPageScreenshotRows(); }
    void theLanguageSwitchMatchesAPageBuiltInIt()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        const testing::RowTheme theme;
        // The reverse of the row's language: a French row builds its first page in English.
        const Language before(!french);
        show({u"principal"_s}, width);
        QTRY_COMPARE(m_page->findChildren<QFrame*>(u"levelCard"_s).size(), 4);
        // Both are moved out so that the first page stays alive while show() fills the members
        // anew. Locals die in reverse order, so this window goes before the scope it reads from.
        const std::unique_ptr<state::ProviderScope> firstScope = std::move(m_scope);
        const std::unique_ptr<QWidget> first = std::move(m_window);
        // The switch happens while the first page is open, so it must translate itself in place;
        // the page opened next is built in this language and serves as the model.
        const Language after(french);
        show({u"principal"_s}, width);
        QTRY_COMPARE(m_page->findChildren<QFrame*>(u"levelCard"_s).size(), 4);
        quillora::testing::settle();
        // A text the first page failed to translate shows up here as a difference from the second
        // page.
        QUILLORA_VERIFY_SAME_TEXTS(first.get(), m_window.get(), u"classes page"_s);
        QUILLORA_VERIFY_LEGIBLE(first.get(), u"classes page after a language switch"_s);
    }

private:
    // Builds the scope, the window and the page for the given roles. A second call replaces the
    // members, so a caller that still needs the earlier window moves it out first.
    void show(QStringList roles, int width)
    {
        m_scope = scopeFor(std::move(roles));
        m_window = std::make_unique<QWidget>();
        // Attached before the page is created under this window, so that the page can find the
        // scope from its constructor on.
        m_scope->attach(m_window.get());
        m_window->resize(width, 860);
        auto* layout = new QVBoxLayout(m_window.get());
        // Without margins the page gets the full width of the window, the width the screenshot
        // rows ask for.
        layout->setContentsMargins(0, 0, 0, 0);
        m_page = new classes::ClassesPage(
            [this](std::unique_ptr<QWidget> page) { m_pushed.push_back(std::move(page)); }, m_window.get());
        layout->addWidget(m_page);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Runs the entry `name` of the menu of the level card at `index`.
    void triggerMenu(int index, const QString& name)
    {
        // Cards are counted from 0 in the order shown, and at() needs an existing index, so
        // callers first wait until all the cards are there.
        auto* button = m_page->findChildren<QToolButton*>(u"levelMenu"_s).at(index);
        QAction* action = button->menu()->findChild<QAction*>(name);
        // On a wrong name this leaves the helper before the null action is used.
        QVERIFY2(action, qPrintable(name));
        // The action is triggered directly, without opening the menu, so no popup has to be
        // handled.
        action->trigger();
    }

    std::unique_ptr<testing::LocalDatabaseFixture> m_database;
    std::unique_ptr<state::ProviderScope> m_scope;
    std::unique_ptr<QWidget> m_window;
    // Not owned here: the window deletes it, and after a second show() it points to the newer
    // page.
    classes::ClassesPage* m_page = nullptr;
    // Pages handed over by the page's callback, kept alive here so that a test can inspect them.
    std::vector<std::unique_ptr<QWidget>> m_pushed;
};

// Widgets need a full application object, unlike the tests that only use the database.
QTEST_MAIN(TestClassesPage)
#include "test_classes_page.moc"
