// The subjects page in a window: what each role sees, the add and edit sheets (their refusals, the levels and
// classes a subject is taught in, a subject without department kept so), withdrawing a class that has an
// assessment, deleting a subject (refused once a mark exists), the filters, printing, the subject groups editor,
// and screenshots.
#include "app/classes/classes_fixture.h"

#include "core/platform/engine_access.h"
#include "core/print/pdf_theme.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/adaptive_form.h"
#include "core/widgets/chip.h"
#include "core/widgets/mobile_list_tile.h"
#include "core/widgets/one_line_label.h"
#include "core/widgets/paginated_table.h"
#include "core/widgets/picker_field_box.h"
#include "core/widgets/snack_bar.h"
#include "engine/engine_messenger.h"
#include "features/academics/presentation/subjects_page.h"
#include "support/event_loop.h"
#include "support/fake_printing.h"
#include "support/legibility/legibility.h"
#include "support/screenshots/screenshot.h"
#include "support/table_rows.h"

#include <QCheckBox>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace classes_test;

namespace {

using SubjectTable = widgets::PaginatedTable<academics::SubjectRow>;

// Form 5 (5A, 5B) and Form 6 (6A); Maths (coefficient 4, Sciences) offered in 5A, with an assessment, and 5B;
// History (no coefficient, no department) offered nowhere. Mo Etoa teaches Maths.
const QStringList kSchool {
    u"INSERT INTO school (id, name, default_language) VALUES ('S', 'Lycée de Bonabéri', 'en')"_s,
    u"INSERT INTO level (id, school_id, name, order_index) VALUES ('L5', 'S', 'Form 5', 1), ('L6', 'S', 'Form 6', 2)"_s,
    u"INSERT INTO sub_class (id, school_id, level_id, name) VALUES ('c5a', 'S', 'L5', '5A'), ('c5b', 'S', 'L5', "
    "'5B'), ('c6a', 'S', 'L6', '6A')"_s,
    u"INSERT INTO person (id, full_name) VALUES ('P-me', 'Mo Etoa')"_s,
    u"INSERT INTO department (id, school_id, name) VALUES ('dsci', 'S', 'Sciences'), ('darts', 'S', 'Arts')"_s,
    u"INSERT INTO subject (id, school_id, name, coefficient, department_id) VALUES ('maths', 'S', 'Maths', 4, "
    "'dsci'), ('hist', 'S', 'History', NULL, NULL)"_s,
    u"INSERT INTO subject_offering (id, school_id, subject_id, sub_class_id) VALUES ('o5a', 'S', 'maths', 'c5a'), "
    "('o5b', 'S', 'maths', 'c5b')"_s,
    u"INSERT INTO assessment (id, school_id, subject_offering_id, name) VALUES ('a5a', 'S', 'o5a', 'Test 1')"_s,
    u"INSERT INTO teacher_subject (id, school_id, person_id, subject_id) VALUES ('ts1', 'S', 'P-me', 'maths')"_s,
    u"INSERT INTO student (id, school_id, first_name, last_name, status, current_sub_class_id) VALUES "
    "('s1', 'S', 'Ada', 'A', 'enrolled', 'c5a')"_s,
};

// Titles of the picker rows visible at this moment. It does not wait, so callers that expect a
// change poll it with a QTRY macro.
QStringList shownRows(QWidget* host)
{
    QStringList titles;
    for (const widgets::MobileListTile* tile : host->findChildren<widgets::MobileListTile*>()) {
        // Other list tiles may be on screen too; picker rows are told apart by having a
        // "pickerRow" property at all, whatever its value.
        if (tile->isVisible() && tile->property("pickerRow").isValid())
            titles.append(tile->title());
    }
    return titles;
}

// Waits for a visible tile with this title and clicks it. If several match, the last one found is
// clicked.
void tapRow(QWidget* host, const QString& title)
{
    widgets::MobileListTile* found = nullptr;
    // QTRY_VERIFY returns from the function around it when it times out. Inside this lambda it
    // leaves only the lambda, so the null check below is still reached and no null widget is
    // clicked.
    [&] {
        QTRY_VERIFY([&] {
            for (widgets::MobileListTile* tile : host->findChildren<widgets::MobileListTile*>()) {
                if (tile->isVisible() && tile->title() == title)
                    found = tile;
            }
            return found != nullptr;
        }());
    }();
    if (found)
        QTest::mouseClick(found, Qt::LeftButton);
}

// Texts of the visible labels with this object name. Hidden labels stay in the widget tree, so
// without the visibility check they would be counted as shown.
QStringList labels(QWidget* parent, const QString& name)
{
    QStringList texts;
    for (auto* label : parent->findChildren<QLabel*>(name)) {
        if (label->isVisible())
            texts << label->text();
    }
    return texts;
}

// The same reading as labels(), for chips; an empty list means that no such chip is visible.
QStringList chipLabels(QWidget* parent, const QString& name)
{
    QStringList texts;
    for (auto* chip : parent->findChildren<widgets::Chip*>(name)) {
        if (chip->isVisible())
            texts << chip->label();
    }
    return texts;
}

// Needs an open sheet, so tests call openSheet() first. The result is null until the sheet has
// built the field, which is why they wait on it before typing.
widgets::AdaptiveTextField* field(QWidget* window, const QString& name)
{
    return window->findChild<widgets::AppSheet*>()->findChild<widgets::AdaptiveTextField*>(name);
}

void retype(widgets::AdaptiveTextField* input, const QString& text)
{
    // Edit sheets open with values filled in, so the old text has to go first. The new text is
    // sent as key presses, so it passes through the input's own handling as a user's typing would.
    input->lineEdit()->clear();
    QTest::keyClicks(input->lineEdit(), text);
}

} // namespace

// A test seeds any extra rows, then calls show() or showGroups(), which build a window with the
// page for the given roles. It then clicks and types as a user would, and checks both what is
// visible and what is stored. The page follows the database asynchronously, so the first check
// after an action usually polls with a QTRY macro, and the plain checks after it rely on that
// wait. The database, scope, window and page are new for each test; m_printing is shared by the
// whole run.
class TestSubjectsPage : public QObject {
    Q_OBJECT

    classes_test::PrintingScreens m_printing;

private Q_SLOTS:
    // Started once for all tests; cleanup() only empties its list of recorded prints.
    void initTestCase() { m_printing.start(QStringLiteral(QUILLORA_TEST_ASSETS)); }

    void init()
    {
        // The fixture must exist before seed() can write to a database.
        m_database = std::make_unique<testing::LocalDatabaseFixture>();
        seed(kSchool);
    }
    void cleanup()
    {
        // The window owns the page, so the pointer is cleared before it would dangle. The window
        // goes before the scope it is attached to, and the scope before the database.
        m_page = nullptr;
        m_window.reset();
        m_scope.reset();
        m_database.reset();
        // The recorded prints outlive a test, so without this a later test would count them as its
        // own.
        m_printing.prints->prints.clear();
    }

    void eachRoleSeesItsSubjects_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("leader");
        QTest::newRow("principal") << u"principal"_s << true;
        QTest::newRow("proprietor") << u"proprietor"_s << true;
        QTest::newRow("vice-principal") << u"vice_principal"_s << true;
        QTest::newRow("IT officer") << u"school_it"_s << true;
        QTest::newRow("teacher") << u"teacher"_s << false;
        // A head of department is treated like a teacher here: own subjects only, and no editing.
        QTest::newRow("head of department") << u"hod"_s << false;
    }
    void eachRoleSeesItsSubjects()
    {
        QFETCH(QString, role);
        QFETCH(bool, leader);
        show({role}, 1280);
        QTRY_VERIFY(table() && !table()->rows().isEmpty());
        // Reads the visible column headers from left to right as the table holds them. It is
        // polled below, since the headers can settle after the rows have arrived.
        const auto headers = [this] {
            QStringList texts;
            for (auto* header : table()->findChildren<widgets::OneLineLabel*>(u"tableHeaderText"_s)) {
                if (header->isVisible())
                    texts << header->text();
            }
            return texts;
        };
        // For the other roles the add button must not exist at all; a disabled one would fail too.
        QCOMPARE(bool(m_page->findChild<QPushButton*>(u"subjectsAdd"_s)), leader);
        if (leader) {
            QCOMPARE(table()->rows().size(), 2);
            QTRY_COMPARE(headers(), (QStringList {u"Subject"_s, u"Department"_s, u"Coefficient"_s}));
            QCOMPARE(labels(m_page, u"pageHeaderSubtitle"_s),
                QStringList {u"School-wide subjects and coefficients. Tap a row to edit or delete."_s});
        } else {
            // Only Maths has a teacher link; History has none and is left out. Neither Maths
            // offering names a teacher, so both 5A and 5B count as the teacher's classes.
            QCOMPARE(table()->rows().size(), 1);
            QCOMPARE(table()->rows().first().classes, std::optional(u"5A, 5B"_s));
            QTRY_COMPARE(headers(), (QStringList {u"Subject"_s, u"Department"_s, u"Coefficient"_s, u"My classes"_s}));
            QCOMPARE(labels(m_page, u"pageHeaderSubtitle"_s),
                QStringList {u"School-wide subjects and their coefficients."_s});
        }
        // Every role taps the same row; only for leaders may it open a sheet.
        tapTableRow(u"Maths"_s);
        if (leader) {
            widgets::AppSheet* sheet = openSheet(m_window.get());
            QTRY_COMPARE(chipLabels(sheet, u"multiSelectChip"_s), (QStringList {u"5A"_s, u"5B"_s}));
            // The stored 4 is shown with one decimal.
            QCOMPARE(field(m_window.get(), u"subjectCoefficient"_s)->text(), u"4.0"_s);
            sheet->dismiss();
        } else {
            // An absence cannot be polled for: it would hold at once. Pending events are run
            // first, so that a sheet opened by the tap would be there to be found.
            quillora::testing::settle();
            QVERIFY(!m_window->findChild<widgets::AppSheet*>());
        }
    }

    void aTeacherWithoutPersonRecordSeesNothing()
    {
        // The scope is built by hand instead of through show(), because the person id must be
        // loaded and empty. That is a different state from one that is still loading.
        m_scope = std::make_unique<state::ProviderScope>(std::vector<state::Override> {
            auth::activeSchoolIdProvider.overrideWithValue(std::optional(u"S"_s)),
            auth::activeRolesProvider.overrideWithValue(QStringList {u"teacher"_s}),
            auth::currentPersonIdProvider.overrideWithValue(
                state::AsyncValue<std::optional<QString>>::data(std::nullopt)),
        });
        showIn(1280);
        QTRY_VERIFY(table());
        // The list must be empty and not fall back to the school-wide one.
        QVERIFY(table()->rows().isEmpty());
    }

    void theAddSheetRefusesWhatIsNotASubject_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("coefficient");
        QTest::addColumn<QString>("nameError");
        QTest::addColumn<QString>("coefficientError");
        const QString noName = u"Enter a subject name"_s;
        const QString noNumber = u"Enter a number above 0"_s;
        // Each refused row breaks one field only. An empty expected text means that the field
        // shows no error.
        QTest::newRow("one letter") << u"M"_s << u"2"_s << noName << QString();
        QTest::newRow("zero") << u"Chemistry"_s << u"0"_s << QString() << noNumber;
        QTest::newRow("negative") << u"Chemistry"_s << u"-1"_s << QString() << noNumber;
        // "1,5" passes the coefficient check, so neither field complains; the sheet still refuses
        // because no class is chosen.
        QTest::newRow("decimal comma, read as a point") << u"Chemistry"_s << u"1,5"_s << QString() << QString();
    }
    void theAddSheetRefusesWhatIsNotASubject()
    {
        QFETCH(QString, name);
        QFETCH(QString, coefficient);
        QFETCH(QString, nameError);
        QFETCH(QString, coefficientError);
        show({u"principal"_s}, 1280);
        QTRY_VERIFY(m_page->findChild<QPushButton*>(u"subjectsAdd"_s));
        QTest::mouseClick(m_page->findChild<QPushButton*>(u"subjectsAdd"_s), Qt::LeftButton);
        openSheet(m_window.get());
        QTRY_VERIFY(field(m_window.get(), u"subjectName"_s));
        // Both fields are set in every row, so an error can only come from the value under test
        // and not from a field left untouched.
        retype(field(m_window.get(), u"subjectName"_s), name);
        retype(field(m_window.get(), u"subjectCoefficient"_s), coefficient);
        press(m_window.get(), u"subjectConfirm"_s);
        QCOMPARE(field(m_window.get(), u"subjectName"_s)->errorText(), nameError);
        QCOMPARE(field(m_window.get(), u"subjectCoefficient"_s)->errorText(), coefficientError);
        // No class chosen yet: refused too.
        QTRY_COMPARE(labels(m_window.get(), u"taughtInError"_s).size(), 1);
        // A refusal leaves the sheet open and writes nothing: the two seeded subjects are still
        // the only ones.
        QVERIFY(m_window->findChild<widgets::AppSheet*>());
        QCOMPARE(value(u"SELECT COUNT(*) FROM subject"_s), u"2"_s);
    }

    void addingASubjectTakesTheClassesOfItsLevels()
    {
        show({u"school_it"_s}, 1280);
        QTRY_VERIFY(m_page->findChild<QPushButton*>(u"subjectsAdd"_s));
        QTest::mouseClick(m_page->findChild<QPushButton*>(u"subjectsAdd"_s), Qt::LeftButton);
        widgets::AppSheet* sheet = openSheet(m_window.get());
        QTRY_VERIFY(field(m_window.get(), u"subjectName"_s));
        // The first department by name is chosen for a new subject.
        QCOMPARE(sheet->findChild<widgets::PickerFieldBox*>(u"subjectDepartment"_s)->shownText(), u"Arts"_s);
        retype(field(m_window.get(), u"subjectName"_s), u" Chemistry "_s);
        retype(field(m_window.get(), u"subjectCoefficient"_s), u"1.5"_s);
        // Adding a level also chooses all its classes. The button is looked up again on each pass,
        // as it is gone once every level has been added.
        for (const QString& level : {u"Form 5"_s, u"Form 6"_s}) {
            QTRY_VERIFY(sheet->findChild<QPushButton*>(u"taughtInAddLevel"_s));
            QTest::mouseClick(sheet->findChild<QPushButton*>(u"taughtInAddLevel"_s), Qt::LeftButton);
            tapRow(m_window.get(), level);
            // Waits until the picker has closed, so that the next click does not land on it.
            QTRY_VERIFY(!shownRows(m_window.get()).contains(level));
        }
        QTRY_COMPARE(chipLabels(sheet, u"multiSelectChip"_s), (QStringList {u"5A"_s, u"5B"_s, u"6A"_s}));
        // Every level is open: no more "Add level".
        QVERIFY(!sheet->findChild<QPushButton*>(u"taughtInAddLevel"_s));
        // Removing Form 6 unchooses 6A.
        const auto removes = sheet->findChildren<QToolButton*>(u"taughtInRemoveLevel"_s);
        QCOMPARE(removes.size(), 2);
        // The remove buttons follow the order of the levels, so index 1 is Form 6.
        QTest::mouseClick(removes.at(1), Qt::LeftButton);
        QTRY_COMPARE(chipLabels(sheet, u"multiSelectChip"_s), (QStringList {u"5A"_s, u"5B"_s}));
        press(m_window.get(), u"subjectConfirm"_s);
        // The ifnull keeps the query answering with an empty string while the subject is not yet
        // stored, so it can be polled. The spaces typed around the name must be gone.
        QTRY_COMPARE(value(u"SELECT ifnull((SELECT name || '/' || coefficient || '/' || department_id || '/' || "
                           "language FROM subject WHERE name = 'Chemistry'), '')"_s),
            u"Chemistry/1.5/darts/en"_s);
        // The inner query sorts the classes, because group_concat alone promises no order. c6a
        // must be missing, since its level was removed before saving.
        QTRY_COMPARE(value(u"SELECT group_concat(o.sub_class_id) FROM (SELECT sub_class_id FROM subject_offering o "
                           "JOIN subject s ON s.id = o.subject_id WHERE s.name = 'Chemistry' ORDER BY 1) o"_s),
            u"c5a,c5b"_s);
        // The two seeded subjects and the new one; the list picks it up without being reopened.
        QTRY_COMPARE(table()->rows().size(), 3);
    }

    void editingASubjectWithoutDepartmentKeepsItWithout()
    {
        show({u"principal"_s}, 1280);
        QTRY_VERIFY(table() && table()->rows().size() == 2);
        tapTableRow(u"History"_s);
        widgets::AppSheet* sheet = openSheet(m_window.get());
        QTRY_VERIFY(field(m_window.get(), u"subjectCoefficient"_s));
        // History has no stored coefficient, and the sheet shows 1.0 for it.
        QCOMPARE(field(m_window.get(), u"subjectCoefficient"_s)->text(), u"1.0"_s);
        // Unlike the add sheet, the edit sheet must not preselect the first department, or saving
        // would give the subject one that nobody chose.
        QCOMPARE(sheet->findChild<widgets::PickerFieldBox*>(u"subjectDepartment"_s)->shownText(), QString());
        // Below zero is refused here too; a one-letter name is accepted.
        retype(field(m_window.get(), u"subjectName"_s), u"H"_s);
        retype(field(m_window.get(), u"subjectCoefficient"_s), u"-1"_s);
        press(m_window.get(), u"subjectConfirm"_s);
        QCOMPARE(field(m_window.get(), u"subjectCoefficient"_s)->errorText(), u"Enter a number above 0"_s);
        // The sheet stays open after the refusal, so the value can be corrected and saved from the
        // same sheet.
        QVERIFY(m_window->findChild<widgets::AppSheet*>());
        retype(field(m_window.get(), u"subjectCoefficient"_s), u"2"_s);
        press(m_window.get(), u"subjectConfirm"_s);
        // Joining with NULL gives NULL in SQL, so the missing department is turned into 'none' to
        // keep the rest of the text readable.
        QTRY_COMPARE(value(u"SELECT name || '/' || coefficient || '/' || ifnull(department_id, 'none') FROM subject "
                           "WHERE id = 'hist'"_s),
            u"H/2.0/none"_s);
        // Saving an edit needs no chosen class, whereas the add sheet refuses without one. History
        // still has no offerings.
        QCOMPARE(value(u"SELECT COUNT(*) FROM subject_offering WHERE subject_id = 'hist'"_s), u"0"_s);
    }

    void withdrawingAClassWithAnAssessmentKeepsIt()
    {
        show({u"principal"_s}, 1280);
        QTRY_VERIFY(table() && table()->rows().size() == 2);
        tapTableRow(u"Maths"_s);
        widgets::AppSheet* sheet = openSheet(m_window.get());
        // Maths is offered only in classes of Form 5, so the sheet opens with that one level.
        QTRY_COMPARE(sheet->findChildren<QToolButton*>(u"taughtInRemoveLevel"_s).size(), 1);
        // Removing the level unchooses both 5A and 5B.
        QTest::mouseClick(sheet->findChild<QToolButton*>(u"taughtInRemoveLevel"_s), Qt::LeftButton);
        QTRY_VERIFY(chipLabels(sheet, u"multiSelectChip"_s).isEmpty());
        press(m_window.get(), u"subjectConfirm"_s);
        // The seed has an assessment in 5A but no mark, so the assessment alone is enough to keep
        // the offering and bring up this message.
        QTRY_COMPARE(widgets::transientMessageIn(m_window.get()),
            u"Still taught in 5A: those classes already have marks against this subject, so it was not withdrawn."_s);
        // o5b had no assessment and is gone; o5a stays.
        QCOMPARE(value(u"SELECT group_concat(id) FROM subject_offering WHERE subject_id = 'maths'"_s), u"o5a"_s);
        // The rest of the subject is saved as it was: withdrawing classes must not lose its
        // department.
        QCOMPARE(value(u"SELECT department_id FROM subject WHERE id = 'maths'"_s), u"dsci"_s);
    }

    void deletingASubject_data()
    {
        QTest::addColumn<bool>("marked");
        QTest::newRow("with a mark") << true;
        QTest::newRow("without marks") << false;
    }
    void deletingASubject()
    {
        QFETCH(bool, marked);
        // The mark leads to Maths through assessment a5a and offering o5a. It is stored before the
        // page is shown, so it is there when the deletion is checked.
        if (marked)
            seed({u"INSERT INTO mark (id, school_id, assessment_id, student_id, score) VALUES ('m1', 'S', 'a5a', "
                  "'s1', 12)"_s});
        show({u"principal"_s}, 1280);
        QTRY_VERIFY(table() && table()->rows().size() == 2);
        tapTableRow(u"Maths"_s);
        openSheet(m_window.get());
        press(m_window.get(), u"subjectDelete"_s);
        if (marked) {
            QTRY_COMPARE(widgets::transientMessageIn(m_window.get()),
                u"Marks have been entered here, and deleting it would erase them, so it cannot be deleted."_s);
            // The refusal comes before the question: nobody is asked to confirm a deletion that
            // cannot happen.
            QVERIFY(!m_window->findChild<QPushButton*>(u"confirmAccept"_s));
            QCOMPARE(value(u"SELECT COUNT(*) FROM subject_offering"_s), u"2"_s);
            QCOMPARE(value(u"SELECT COUNT(*) FROM subject"_s), u"2"_s);
            return;
        }
        // Without marks the deletion goes ahead after a confirmation, even though 5A still has an
        // assessment.
        QTRY_VERIFY(m_window->findChild<QPushButton*>(u"confirmAccept"_s));
        QCOMPARE(m_window->findChild<QLabel*>(u"confirmMessage"_s)->text(),
            u"Removes the subject with its class offerings and teacher links. Not possible once marks have been "
            u"entered "
            "for it.\n\nIt goes to the Recycle bin, where the principal can restore it (Settings, Recycle bin)."_s);
        QTest::mouseClick(m_window->findChild<QPushButton*>(u"confirmAccept"_s), Qt::LeftButton);
        // Waiting for this message first lets the plain row counts below read the finished result.
        QTRY_COMPARE(widgets::transientMessageIn(m_window.get()), u"Maths was deleted."_s);
        // Both seeded offerings and the single teacher link belong to Maths, so the tables end up
        // empty.
        QCOMPARE(value(u"SELECT COUNT(*) FROM subject_offering"_s), u"0"_s);
        QCOMPARE(value(u"SELECT COUNT(*) FROM teacher_subject"_s), u"0"_s);
        // History is the row that remains.
        QTRY_COMPARE(table()->rows().size(), 1);
    }

    void theDepartmentFilterNeedsADepartment_data()
    {
        QTest::addColumn<bool>("departments");
        QTest::addColumn<QStringList>("firstChoice");
        QTest::newRow("with departments") << true << QStringList {u"Department"_s, u"Language"_s};
        // With the language as the only filter left, the picker skips the choice of filter and
        // lists the language values directly. The seeded subjects have no stored language, and
        // 'en' is what the filter offers for them.
        QTest::newRow("without") << false << QStringList {u"All"_s, u"en"_s};
    }
    void theDepartmentFilterNeedsADepartment()
    {
        QFETCH(bool, departments);
        QFETCH(QStringList, firstChoice);
        // Only the link from the subjects is cleared. The department rows stay, so the filter must
        // depend on the departments in use and not on those that exist.
        if (!departments)
            seed({u"UPDATE subject SET department_id = NULL"_s});
        show({u"principal"_s}, 1280);
        QTRY_VERIFY(table() && table()->rows().size() == 2);
        QTest::mouseClick(table()->findChild<widgets::Chip*>(u"filterAdd"_s), Qt::LeftButton);
        QTRY_COMPARE(shownRows(m_window.get()), firstChoice);
    }

    void theListPrints()
    {
        show({u"principal"_s}, 1280);
        QTRY_VERIFY(table() && table()->rows().size() == 2);
        auto* print = table()->findChild<QPushButton*>(u"tablePrint"_s);
        QVERIFY(print);
        QTest::mouseClick(print, Qt::LeftButton);
        // If the dialog does not open, the message shown in the window is printed with the
        // failure, which helps to find the reason.
        QTRY_VERIFY2(m_window->findChild<QPushButton*>(u"printConfirm"_s),
            qPrintable(widgets::transientMessageIn(m_window.get())));
        QTest::mouseClick(m_window->findChild<QPushButton*>(u"printConfirm"_s), Qt::LeftButton);
        // The print is recorded in a list instead of going to a printer.
        QTRY_COMPARE(m_printing.prints->prints.size(), 1);
        QCOMPARE(m_printing.prints->prints.first().name, u"Subject list"_s);
    }

    void groupSubjectsExcludeEachOtherAndReadTheirMaximum_data()
    {
        QTest::addColumn<QString>("maximum");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("line");
        // Text that is not a number and a number below zero are both stored as no maximum, and the
        // card then shows no line.
        QTest::newRow("abc") << u"abc"_s << u"none"_s << QString();
        QTest::newRow("negative") << u"-2"_s << u"none"_s << QString();
        // Zero is a real limit and must stay distinct from having none.
        QTest::newRow("zero") << u"0"_s << u"0"_s << u"Students choose up to 0"_s;
        QTest::newRow("two") << u" 2 "_s << u"2"_s << u"Students choose up to 2"_s;
    }
    void groupSubjectsExcludeEachOtherAndReadTheirMaximum()
    {
        QFETCH(QString, maximum);
        QFETCH(QString, stored);
        QFETCH(QString, line);
        // The group starts with Maths as a compulsory subject, no level and no maximum.
        seed({u"INSERT INTO subject_group (id, school_id, name) VALUES ('g1', 'S', 'Science')"_s,
            u"INSERT INTO subject_group_subject (id, school_id, subject_group_id, subject_id, is_compulsory) VALUES "
            "('gs1', 'S', 'g1', 'maths', 1)"_s});
        showGroups({u"principal"_s});
        QTRY_COMPARE(
            labels(m_page, u"groupCardLevels"_s), QStringList {u"Open to no level yet: no student can choose it."_s});
        QTest::mouseClick(m_page->findChild<QPushButton*>(u"groupSubjects"_s), Qt::LeftButton);
        widgets::AppSheet* sheet = openSheet(m_window.get());
        // All boxes of one kind share an object name, so the subject is recognised by the
        // "subjectId" property. The result is null while the box does not exist, which the wait
        // below relies on.
        const auto box = [sheet](const QString& kind, const QString& subject) -> QCheckBox* {
            for (auto* candidate : sheet->findChildren<QCheckBox*>(kind)) {
                if (candidate->property("subjectId").toString() == subject)
                    return candidate;
            }
            return nullptr;
        };
        QTRY_VERIFY(box(u"groupElectiveBox"_s, u"maths"_s));
        QVERIFY(box(u"groupCompulsoryBox"_s, u"maths"_s)->isChecked());
        // Maths is compulsory at first; choosing elective must clear that.
        box(u"groupElectiveBox"_s, u"maths"_s)->click();
        QVERIFY(!box(u"groupCompulsoryBox"_s, u"maths"_s)->isChecked());
        // History goes from compulsory to elective and back to compulsory, so the exclusion is
        // tried in both directions and ends with elective cleared.
        box(u"groupCompulsoryBox"_s, u"hist"_s)->click();
        box(u"groupElectiveBox"_s, u"hist"_s)->click();
        box(u"groupCompulsoryBox"_s, u"hist"_s)->click();
        QVERIFY(!box(u"groupElectiveBox"_s, u"hist"_s)->isChecked());
        // The level boxes follow the order of the levels, so index 1 is Form 6.
        sheet->findChildren<QCheckBox*>(u"groupLevelBox"_s).at(1)->click();
        QTest::keyClicks(sheet->findChild<QLineEdit*>(u"groupMaximum"_s), maximum);
        press(m_window.get(), u"groupSubjectsSave"_s);
        QTRY_COMPARE(widgets::transientMessageIn(m_window.get()), u"Saved Science"_s);
        QCOMPARE(value(u"SELECT ifnull(max_electives, 'none') FROM subject_group"_s), stored);
        // The inner query sorts by subject so that the joined text is stable: History is now
        // compulsory (1) and Maths elective (0).
        QCOMPARE(value(u"SELECT group_concat(subject_id || ':' || is_compulsory) FROM (SELECT * FROM "
                       "subject_group_subject ORDER BY subject_id)"_s),
            u"hist:1,maths:0"_s);
        QTRY_COMPARE(labels(m_page, u"groupCardLevels"_s), QStringList {u"Open to: Form 6"_s});
        // Without a maximum, labels() must find no visible line at all, not an empty one.
        QCOMPARE(labels(m_page, u"groupCardMaximum"_s), line.isEmpty() ? QStringList() : QStringList {line});
        QCOMPARE(labels(m_page, u"groupCardSummary"_s), QStringList {u"1 compulsory, 1 elective"_s});
    }

    void deletingAGroupClearsItsPupilsChoice()
    {
        // The group gets one subject, one level and one pupil. The UPDATE has no condition because
        // Ada is the only student in the seed.
        seed({u"INSERT INTO subject_group (id, school_id, name) VALUES ('g1', 'S', 'Science')"_s,
            u"INSERT INTO subject_group_subject (id, school_id, subject_group_id, subject_id, is_compulsory) VALUES "
            "('gs1', 'S', 'g1', 'maths', 1)"_s,
            u"INSERT INTO subject_group_level (id, school_id, subject_group_id, level_id) VALUES ('gl1', 'S', 'g1', "
            "'L5')"_s,
            u"UPDATE student SET subject_group_id = 'g1'"_s});
        showGroups({u"proprietor"_s});
        QTRY_VERIFY(m_page->findChild<QToolButton*>(u"groupDelete"_s));
        QTest::mouseClick(m_page->findChild<QToolButton*>(u"groupDelete"_s), Qt::LeftButton);
        QTRY_VERIFY(m_window->findChild<QPushButton*>(u"confirmAccept"_s));
        QCOMPARE(m_window->findChild<QLabel*>(u"confirmMessage"_s)->text(),
            u"Delete Science? Its students keep their marks and take every subject of their class until a new group "
            "is chosen."_s);
        QTest::mouseClick(m_window->findChild<QPushButton*>(u"confirmAccept"_s), Qt::LeftButton);
        QTRY_COMPARE(labels(m_page, u"groupEmpty"_s), QStringList {u"No subject groups yet."_s});
        // The pupil's row stays; only the reference to the deleted group is cleared, so it does
        // not point to nothing.
        QCOMPARE(value(u"SELECT ifnull(subject_group_id, 'none') FROM student"_s), u"none"_s);
        // Counts cannot be negative, so a sum of 0 means that both tables are empty.
        QCOMPARE(value(u"SELECT (SELECT COUNT(*) FROM subject_group_subject) + (SELECT COUNT(*) FROM "
                       "subject_group_level)"_s),
            u"0"_s);
        // Everything queued shares one tx_id, so the pupil's change cannot be uploaded apart from
        // the removal of the group.
        QCOMPARE(value(u"SELECT COUNT(DISTINCT tx_id) FROM ps_crud"_s), u"1"_s);
    }

    // A vice-principal may add and edit subjects, but for the groups the controls must be missing.
    void aVicePrincipalSeesTheGroupsReadOnly()
    {
        seed({u"INSERT INTO subject_group (id, school_id, name) VALUES ('g1', 'S', 'Science')"_s});
        showGroups({u"vice_principal"_s});
        // Waiting for the card first gives the three absences below a meaning: the group is on
        // screen, and its buttons are not.
        QTRY_COMPARE(labels(m_page, u"groupCardName"_s), QStringList {u"Science"_s});
        QVERIFY(!m_page->findChild<QPushButton*>(u"groupAdd"_s));
        QVERIFY(!m_page->findChild<QPushButton*>(u"groupSubjects"_s));
        QVERIFY(!m_page->findChild<QToolButton*>(u"groupDelete"_s));
    }

    void screenshots_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("french");
        QTest::addColumn<bool>("groups");
        QTest::addColumn<bool>("dark");
        // Six layouts, each in light and dark, make twelve rows. The row name becomes part of the
        // stored picture's name, so it has to be unique.
        for (const bool dark : {false, true}) {
            const char* theme = dark ? "-dark" : "";
            QTest::addRow("wide-en%s", theme) << 1280 << false << false << dark;
            QTest::addRow("wide-fr%s", theme) << 1280 << true << false << dark;
            QTest::addRow("narrow-en%s", theme) << 420 << false << false << dark;
            QTest::addRow("narrow-fr%s", theme) << 420 << true << false << dark;
            QTest::addRow("groups-en%s", theme) << 1280 << false << true << dark;
            QTest::addRow("groups-fr%s", theme) << 1280 << true << true << dark;
        }
    }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        QFETCH(bool, groups);
        // The language and the theme are set before the page is built and held by named objects,
        // so they last until the end of the test.
        const Language language(french);
        const testing::RowTheme theme;
        seed({u"INSERT INTO subject_group (id, school_id, name, max_electives) VALUES ('g1', 'S', 'Science', 2)"_s,
            u"INSERT INTO subject_group_subject (id, school_id, subject_group_id, subject_id, is_compulsory) VALUES "
            "('gs1', 'S', 'g1', 'maths', 1), ('gs2', 'S', 'g1', 'hist', 0)"_s,
            u"INSERT INTO subject_group_level (id, school_id, subject_group_id, level_id) VALUES ('gl1', 'S', 'g1', "
            "'L5')"_s});
        show({u"principal"_s}, width);
        QTRY_VERIFY(table() && table()->rows().size() == 2);
        if (groups) {
            QTest::mouseClick(m_page->findChild<QPushButton*>(u"groupsTabButton"_s), Qt::LeftButton);
            QTRY_COMPARE(labels(m_page, u"groupCardName"_s), QStringList {u"Science"_s});
            // Only the interface text is translated; "Form 5" is a name from the database and
            // stays the same in French.
            QCOMPARE(labels(m_page, u"groupCardLevels"_s),
                QStringList {french ? u"Ouvert à : Form 5"_s : u"Open to: Form 5"_s});
        }
        // Lets pending layout and painting finish, so the picture does not catch a half-built
        // page.
        quillora::testing::settle();
        const QImage image = testing::grabWidget(m_window.get());
        // A blank or barely painted window would have only a few colours.
        QVERIFY(testing::distinctColours(image) > 8);
        QVERIFY(!testing::keepScreenshot(image, u"subjects"_s, QString::fromLatin1(QTest::currentDataTag())).isEmpty());
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"subjects page"_s);
    }

private:
    // Separate from showIn() so that a test can set m_scope itself and still share the window
    // setup.
    void show(QStringList roles, int width)
    {
        m_scope = scopeFor(std::move(roles));
        showIn(width);
    }
    // m_scope must be set before this is called.
    void showIn(int width)
    {
        m_window = std::make_unique<QWidget>();
        // The scope is attached before the page is created, so that the page can find its
        // providers while it is being built.
        m_scope->attach(m_window.get());
        m_window->resize(width, 860);
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_page = new academics::SubjectsPage(m_window.get());
        layout->addWidget(m_page);
        m_window->show();
        // A failed QVERIFY in a helper returns from the helper only: the failure is recorded, but
        // the calling test goes on.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void showGroups(QStringList roles)
    {
        // The groups are a tab of the same page, so the page is shown as usual and then switched.
        show(std::move(roles), 1280);
        QTRY_VERIFY(m_page->findChild<QPushButton*>(u"groupsTabButton"_s));
        QTest::mouseClick(m_page->findChild<QPushButton*>(u"groupsTabButton"_s), Qt::LeftButton);
    }
    // May only be called after show(), as it goes through m_page. It returns null until the page
    // has built its table, which is why tests wait for table() together with its rows.
    SubjectTable* table() const { return m_page->findChild<SubjectTable*>(u"subjectsTable"_s); }
    // Clicks the row of the subject named `name`.
    void tapTableRow(const QString& name)
    {
        // The rows arrive asynchronously, so the row has to be there before it can be clicked.
        QTRY_VERIFY(testing::tableRowWith(table(), name));
        QVERIFY(testing::clickTableRow(table(), name));
    }

    // Declared in the order they are built: implicit destruction then runs window, scope,
    // database, as in cleanup().
    std::unique_ptr<testing::LocalDatabaseFixture> m_database;
    std::unique_ptr<state::ProviderScope> m_scope;
    std::unique_ptr<QWidget> m_window;
    // Not owned here; the page is a child of the window and is deleted with it.
    academics::SubjectsPage* m_page = nullptr;
};

// These tests create widgets, so they need the full application object that QTEST_MAIN sets up.
QTEST_MAIN(TestSubjectsPage)
#include "test_subjects_page.moc"
