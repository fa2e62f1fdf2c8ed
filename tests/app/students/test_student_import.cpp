// The pupils' import: columns found by English and French headers and the aliases, the gender and class rules,
// rows left out or marked, the template reading back; and the page driven in a window over a local database: a
// CSV file read into the preview, a failure on the third ready row, a second Import that adds only the rest, an
// xlsx file with a date and a phone number, a file that is no workbook and a header without name columns.
#include "core/async/run_task.h"
#include "core/platform/engine_access.h"
#include "core/state/provider_scope.h"
#include "core/theme/fonts.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/chip.h"
#include "core/widgets/file_saver.h"
#include "core/widgets/import_page_frame.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/snack_bar.h"
#include "data/spreadsheet/csv_reader.h"
#include "features/students/domain/student_import.h"
#include "features/students/presentation/student_import_page.h"
#include "l10n/catalogues.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "support/fake_file_selector.h"
#include "support/legibility/legibility.h"
#include "support/legibility/shown_text_list.h"
#include "support/local_database_fixture.h"
#include "support/screenshots/screenshot.h"
#include "support/xlsx_fixture.h"

#include "student_import_status.h"
#include "support/event_loop.h"
#include "support/table_rows.h"

using namespace Qt::StringLiterals;
using namespace quillora;
using students::StudentImportProblem;
using students::StudentImportRead;
using students::StudentImportRow;

namespace {

using Table = QList<QStringList>;
using Outcome = StudentImportRead::Outcome;
using quillora::domain::people::DateOrder;

// Turns the problem of a row into the short word the expected lines end with, "ready" when there
// is none.
QString status(const StudentImportRow& row)
{
    return students_test::importStatus(row.problem);
}

// Nine fields in a fixed order, joined by bars, so a row can be compared as one string. Empty
// fields keep their bars: a pupil with just a name reads "Ann|Doe|||||||ready".
QString describe(const StudentImportRow& row)
{
    return QStringList {row.firstName, row.lastName, row.gender, row.dateOfBirth, row.guardianName, row.guardianPhone,
        row.guardianEmail, row.className, status(row)}
        .join(u'|');
}

QStringList describe(const StudentImportRead& read)
{
    QStringList lines;
    for (const StudentImportRow& row : read.rows)
        lines << describe(row);
    return lines;
}

// The names are already in lower case because the reader lower-cases the cell and looks it up in
// this set; "Form 1A" in here would not match.
const QSet<QString> kClasses {u"form 1a"_s, u"form 2b"_s};

} // namespace

// Lets the outcome travel through a data column, which addColumn and QFETCH need for a type that
// Qt does not know.
Q_DECLARE_METATYPE(Outcome)

class TestStudentImport : public QObject {
    Q_OBJECT

    testing::FakeFileSelector m_files;
    // Filled by the file saver that Window puts in place of the real one, so a test can look at
    // what would have been written.
    QByteArray m_savedTemplate;
    QString m_savedName;

private Q_SLOTS:
    void initTestCase()
    {
        // Fonts and theme come first, as the pages built later are measured and drawn with them.
        theme::loadFonts(QStringLiteral(QUILLORA_TEST_ASSETS));
        theme::applyTheme(theme::ThemeMode::light);
        // File dialogs are answered by m_files from here on: a test puts the file to be chosen in
        // its path before clicking. It is a member, so it lives as long as the tests that use it.
        platform::setMessengerForTesting(&m_files);
    }

    void columns_data()
    {
        QTest::addColumn<QStringList>("header");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("row");
        // The cells and the expected line are shared by the rows that keep the template's column
        // order, so those rows differ in nothing but their headers.
        const QStringList full {
            u"Ann"_s, u"Doe"_s, u"F"_s, u"2012-04-05"_s, u"Jo Doe"_s, u"677"_s, u"j@d.cm"_s, u"Form 1A"_s};
        const QString read = u"Ann|Doe|F|2012-04-05|Jo Doe|677|j@d.cm|Form 1A|ready"_s;
        QTest::newRow("template headers") << QStringList {u"First name"_s, u"Last name"_s, u"Gender"_s,
            u"Date of birth"_s, u"Guardian name"_s, u"Guardian phone"_s, u"Guardian email"_s, u"Class"_s}
                                          << full << Outcome::rows << read;
        // The cells are shuffled along with their headers and still give the same line, which
        // shows that columns are found by header and not by position.
        QTest::newRow("aliases in another order") << QStringList {u"Sex"_s, u"Surname"_s, u"Given name"_s, u"DOB"_s,
            u"Parent name"_s, u"Phone"_s, u"E-mail"_s, u"Sub class"_s}
                                                  << QStringList {u"F"_s, u"Doe"_s, u"Ann"_s, u"2012-04-05"_s,
                                                         u"Jo Doe"_s, u"677"_s, u"j@d.cm"_s, u"Form 1A"_s}
                                                  << Outcome::rows << read;
        QTest::newRow("French labels") << QStringList {u"Prénom"_s, u"Nom"_s, u"Sexe"_s, u"Date de naissance"_s,
            u"Nom du tuteur"_s, u"Téléphone du tuteur"_s, u"E-mail du tuteur"_s, u"Classe"_s}
                                       << full << Outcome::rows << read;
        // Capitals, underscores and missing accents must not matter, and "Email" has to match as
        // "E-mail" does.
        QTest::newRow("French labels without accents") << QStringList {u"PRENOM"_s, u"nom"_s, u"sexe"_s,
            u"date_de_naissance"_s, u"Nom du tuteur"_s, u"Telephone du tuteur"_s, u"Email du tuteur"_s, u"classe"_s}
                                                       << full << Outcome::rows << read;
        // "First" and "First name" both stand for the first name. The left one supplies "Ann", and
        // "Other" is ignored.
        QTest::newRow("the leftmost match wins")
            << QStringList {u"First"_s, u"First name"_s, u"Last"_s} << QStringList {u"Ann"_s, u"Other"_s, u"Doe"_s}
            << Outcome::rows << u"Ann|Doe|||||||ready"_s;
        // A lone "Name" could be either part, so it is taken for neither. The class column is
        // recognised, but without a name column no rows are returned.
        QTest::newRow("Name alone finds no name column")
            << QStringList {u"Name"_s, u"Class"_s} << QStringList {u"Ann Doe"_s, u"Form 1A"_s} << Outcome::noNameColumn
            << QString();
        QTest::newRow("an empty header row finds none")
            << QStringList {QString(), QString()} << QStringList {u"Ann"_s, u"Doe"_s} << Outcome::noNameColumn
            << QString();
    }
    void columns()
    {
        QFETCH(QStringList, header);
        QFETCH(QStringList, cells);
        QFETCH(Outcome, outcome);
        QFETCH(QString, row);
        // The order of dates and today's date are left at their defaults; the dates in these rows
        // are written year first, so they read the same in either order.
        const StudentImportRead read = students::readStudentImport({header, cells}, kClasses);
        QCOMPARE(read.outcome, outcome);
        // An empty expected line stands for no rows at all, not for one empty row.
        QCOMPARE(describe(read), row.isEmpty() ? QStringList() : QStringList {row});
    }

    // A gender word is kept as the school's rows keep it; one no word names is refused on its row, a date of
    // birth too, in the school's order, and one after today.
    void gendersAndDates_data()
    {
        QTest::addColumn<QString>("gender");
        QTest::addColumn<QString>("born");
        QTest::addColumn<bool>("dayFirst");
        QTest::addColumn<QString>("row");
        // The same text, 05/04/2012, is used in both orders: day first it is 5 April, and month
        // first, in the next row, 4 May.
        QTest::newRow("Garçon, day first") << u"Garçon"_s << u"05/04/2012"_s << true << u"Ann|Doe|M|2012-04-05|ready"_s;
        QTest::newRow("girl, month first") << u"girl"_s << u"05/04/2012"_s << false << u"Ann|Doe|F|2012-05-04|ready"_s;
        QTest::newRow("no gender, no date") << QString() << QString() << true << u"Ann|Doe|||ready"_s;
        // The unknown word is dropped from the gender field, while the date of birth beside it is
        // still read and kept.
        QTest::newRow("an unknown gender")
            << u"X"_s << u"2012-04-05"_s << true << u"Ann|Doe||2012-04-05|unknown gender"_s;
        // A misspelt month makes the date unreadable. The field is left empty instead of keeping
        // the text.
        QTest::newRow("a date that does not read")
            << u"F"_s << u"5 Avrol 2012"_s << true << u"Ann|Doe|F||unreadable date"_s;
        // 31 cannot be a month, and the reader does not fall back to the other order, which would
        // mix two readings in one file.
        QTest::newRow("month first, no month 31")
            << u"F"_s << u"31/12/2011"_s << false << u"Ann|Doe|F||unreadable date"_s;
        // Today is 1 September 2025.
        QTest::newRow("born tomorrow") << u"F"_s << u"02/09/2025"_s << true << u"Ann|Doe|F|2025-09-02|future date"_s;
        // The limit itself: today is allowed and tomorrow is not. The year written with two
        // digits, 25, is read as 2025.
        QTest::newRow("born today") << u"F"_s << u"1/9/25"_s << true << u"Ann|Doe|F|2025-09-01|ready"_s;
    }
    void gendersAndDates()
    {
        QFETCH(QString, gender);
        QFETCH(QString, born);
        QFETCH(bool, dayFirst);
        QFETCH(QString, row);
        // There is no class column here, so the class cannot add a problem of its own.
        const Table table {
            {u"First name"_s, u"Last name"_s, u"Gender"_s, u"Date of birth"_s}, {u"Ann"_s, u"Doe"_s, gender, born}};
        // Today is passed in, so the rows about the future give the same result on whatever day
        // the test runs.
        const StudentImportRead read = students::readStudentImport(
            table, kClasses, dayFirst ? DateOrder::dayFirst : DateOrder::monthFirst, QDate(2025, 9, 1));
        QCOMPARE(read.rows.size(), 1);
        const StudentImportRow& got = read.rows.front();
        QCOMPARE(QStringList({got.firstName, got.lastName, got.gender, got.dateOfBirth, status(got)}).join(u'|'), row);
    }

    // Classes match by trimmed, lower-cased name; rows without any name go, blank rows too; one name is missing.
    void rowsAndClasses()
    {
        // The last row is shorter than the header, and its missing class cell must read as empty.
        // The rows at 4 and 5 have no name, the first of them despite its class, and both
        // disappear from the result.
        const Table table {{u"First name"_s, u"Last name"_s, u"Class"_s}, {u"Ann"_s, u"Doe"_s, u" form 1a "_s},
            {u"Ben"_s, u"Roe"_s, u"Form1A"_s}, {u"Cy"_s, u"Poe"_s, QString()}, {QString(), QString(), u"Form 1A"_s},
            {u"  "_s, QString(), QString()}, {u"Di"_s, QString(), u"Form 2B"_s}, {QString(), u"Moe"_s}};
        // The class text is trimmed but keeps its own case, so " form 1a " becomes "form 1a" while
        // matching. "Form1A" lacks the space and stays unknown. Having no class is no problem, as
        // Cy shows, but one missing name is.
        QCOMPARE(describe(students::readStudentImport(table, kClasses)),
            (QStringList {u"Ann|Doe||||||form 1a|ready"_s, u"Ben|Roe||||||Form1A|unknown class"_s,
                u"Cy|Poe|||||||ready"_s, u"Di|||||||Form 2B|missing name"_s, u"|Moe|||||||missing name"_s}));
        // Before the classes are known every named class is unknown.
        QCOMPARE(students::readStudentImport(table, {}).rows.front().problem, StudentImportProblem::unknownClass);
        // Only a header, or only rows without names: nothing to show.
        QCOMPARE(students::readStudentImport({table.front()}, kClasses).outcome, Outcome::noDataRows);
        // The row at 4 has a class and no names, so the reader drops it and is left with nothing,
        // just as with a header alone.
        QCOMPARE(students::readStudentImport({table.front(), table.at(4)}, kClasses).outcome, Outcome::noDataRows);
    }

    void templateReadsBack()
    {
        const QByteArray bytes = students::studentImportTemplate();
        QVERIFY(bytes.endsWith('\n'));
        // Two line ends: one for the header and one for the example pupil, the last line being
        // closed as well.
        QCOMPARE(bytes.count('\n'), 2);
        // The template goes through the CSV decoder and parser before it is read, so its quoting
        // and encoding are tested along with its headers. The example's class is in kClasses,
        // which is why the row comes out ready.
        const StudentImportRead read
            = students::readStudentImport(spreadsheet::parseCsv(spreadsheet::decodeCsv(bytes)), kClasses);
        QCOMPARE(describe(read),
            QStringList {u"Amina|Njoya|F|2012-04-05|Paul Njoya|+237600000000|paul.njoya@example.com|Form 1A|ready"_s});
    }

    // A file read into the preview; the third ready row fails; Import again adds only the rows not yet written.
    void pageImportsAndResumes()
    {
        // The fixture has to exist before seedClasses and the window, which both use the local
        // database. It is declared first, so it is also destroyed last.
        testing::LocalDatabaseFixture database;
        seedClasses();
        QTemporaryDir dir;
        // Mixed line ends, an upper-case extension and a line of commas are part of the test. Ada,
        // Ben, Cara and Fay are ready, Dan has no last name, Eve's "Form1A" is unknown and the
        // line of commas is dropped: 4 ready, 2 with problems.
        m_files.path = writeFile(dir, u"pupils.CSV"_s,
            "First name,Last name,Gender,Date of birth,Guardian name,Guardian phone,Guardian email,Class\r\n"
            "Ada,Lovelace,F,2012-04-05,,,, form 1a \r\n"
            "Ben,Okafor,M,05/04/2012,Mr Okafor,677000000,,Form 2B\n"
            "Cara,Mbah,,,,,,\n"
            "Dan,,M,,,,,Form 1A\n"
            "Eve,Tabi,F,,,,,Form1A\n"
            ",,,,,,,\n"
            "Fay,Ngu,Femme,,,,,\n");
        Window window(this);
        auto* frame = window.page->findChild<widgets::ImportPageFrame*>();
        // A file read before the classes are there would have its named classes marked unknown, so
        // the click waits for them.
        QTRY_VERIFY(window.page->classesLoaded());
        QCOMPARE(frame->fileButton()->text(), u"Choose .xlsx / .csv"_s);
        QVERIFY(!frame->importButton()->isVisible());

        QTest::mouseClick(frame->fileButton(), Qt::LeftButton);
        QTRY_COMPARE(frame->fileButton()->text(), u"pupils.CSV"_s);
        // What the page asked the system's dialog for: the label and the extensions, without dots.
        QCOMPARE(m_files.lastArguments.value(u"label"_s).toString(), u"Spreadsheet"_s);
        QCOMPARE(m_files.lastArguments.value(u"extensions"_s).toStringList(), (QStringList {u"xlsx"_s, u"csv"_s}));
        QCOMPARE(summary(frame), u"4 ready · 2 with problems"_s);
        QCOMPARE(frame->importButton()->text(), u"Import 4"_s);
        QTRY_COMPARE(statuses(window.page),
            (QStringList {u"Ready"_s, u"Ready"_s, u"Ready"_s, u"Missing name"_s, u"Unknown class"_s, u"Ready"_s}));
        // Gender and date of birth as read, the month in words: "05/04/2012" is the fifth of April.
        const QStringList shown = testing::tableTexts(window.page);
        for (const QString& read : {u"5 Apr 2012"_s, u"Male"_s, u"Female"_s})
            QVERIFY2(shown.contains(read), qPrintable(shown.join(u" | "_s)));

        // The database refuses Cara, the third ready row, so Ada and Ben have been written by the
        // time the import stops. A trigger makes the failure happen in the insert itself, with the
        // page's own code unchanged.
        database.execute(u"CREATE TRIGGER refuse BEFORE INSERT ON student WHEN NEW.first_name = 'Cara' "
                         "BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
        QTest::mouseClick(frame->importButton(), Qt::LeftButton);
        QTRY_VERIFY(!window.page->isBusy());
        // Only the start is compared, because the rest is the database's own error text.
        QVERIFY2(window.page->message()->startsWith(u"Imported 2 students, then failed: "_s),
            qPrintable(*window.page->message()));
        QCOMPARE(messageLabel(frame), *window.page->message());
        // Cara failed and Fay was not reached, so both are still Ready. The two written rows are
        // marked Imported, which is what keeps the second import from adding them again.
        QTRY_COMPARE(statuses(window.page),
            (QStringList {
                u"Imported"_s, u"Imported"_s, u"Ready"_s, u"Missing name"_s, u"Unknown class"_s, u"Ready"_s}));
        // Imported rows leave the count: 4 ready less 2 written makes 2.
        QCOMPARE(summary(frame), u"2 ready · 2 with problems"_s);
        QCOMPARE(frame->importButton()->text(), u"Import 2"_s);
        QCOMPARE(frame->fileButton()->text(), u"pupils.CSV"_s);

        // With the trigger gone the same preview goes on from where it stopped. The message counts
        // this run alone, Cara and Fay, and not the four altogether.
        database.execute(u"DROP TRIGGER refuse"_s);
        QTest::mouseClick(frame->importButton(), Qt::LeftButton);
        QTRY_VERIFY(!window.page->isBusy());
        QCOMPARE(*window.page->message(), u"Imported 2 students."_s);
        // Once nothing is left to import the page is back at its start, without rows, import
        // button or file name. After the partial failure it kept all three.
        QVERIFY(window.page->rows().isEmpty());
        QVERIFY(!frame->importButton()->isVisible());
        QCOMPARE(frame->fileButton()->text(), u"Choose .xlsx / .csv"_s);
        // Each ready pupil once, in the school, with the class of their class text and no gender when none.
        QCOMPARE(database.value(u"SELECT group_concat(line, ';') FROM (SELECT first_name || '|' || last_name || '|' "
                                "|| COALESCE(gender, '-') || '|' || COALESCE(date_of_birth, '-') || '|' || "
                                "COALESCE(current_sub_class_id, '-') || '|' || school_id || '|' || status AS line "
                                "FROM student ORDER BY first_name)"_s),
            u"Ada|Lovelace|F|2012-04-05|c1|S|enrolled;Ben|Okafor|M|2012-04-05|c2|S|enrolled;"
            "Cara|Mbah|-|-|-|S|enrolled;Fay|Ngu|F|-|-|S|enrolled"_s);
    }

    // An xlsx sheet: a date cell and a phone number as digits; a text file named .xlsx keeps the preview.
    void pageReadsWorkbooks()
    {
        testing::LocalDatabaseFixture database;
        seedClasses();
        QTemporaryDir dir;
        // A date cell holds a count of days, and 41004 is 5 April 2012. The phone is a numeric
        // cell too and must come out as plain digits, with no decimals or exponent.
        m_files.path = writeFile(dir, u"pupils.xlsx"_s,
            testing::xlsxWorkbook({{"Surname", "Given name", "DOB", "Phone", "Class"},
                {"Lovelace", "Ada", testing::XlsxCell::number(41004, true), testing::XlsxCell::number(600000000),
                    "Form 1A"}}));
        Window window(this);
        auto* frame = window.page->findChild<widgets::ImportPageFrame*>();
        QTRY_VERIFY(window.page->classesLoaded());
        QTest::mouseClick(frame->fileButton(), Qt::LeftButton);
        QTRY_COMPARE(window.page->rows().size(), 1);
        // The headers are aliases in another order than the template's, and there is no gender
        // column, so that field is empty.
        QCOMPARE(describe(window.page->rows().front()), u"Ada|Lovelace||2012-04-05||600000000||Form 1A|ready"_s);

        // The extension says workbook but the content is text. The page shows an error and keeps
        // the earlier preview and its file name.
        m_files.path = writeFile(dir, u"notes.xlsx"_s, "First name,Last name\nAda,Lovelace\n");
        QTest::mouseClick(frame->fileButton(), Qt::LeftButton);
        QTRY_COMPARE(messageLabel(frame), u"This file is not an Excel workbook (.xlsx)."_s);
        QCOMPARE(window.page->rows().size(), 1);
        QCOMPARE(frame->fileButton()->text(), u"pupils.xlsx"_s);

        // This file can be read but lacks the name columns. Unlike the unreadable one it replaces
        // the preview, so the old rows go and the button takes its name.
        m_files.path = writeFile(dir, u"names.csv"_s, "Name,Class\nAda Lovelace,Form 1A\n");
        QTest::mouseClick(frame->fileButton(), Qt::LeftButton);
        QTRY_COMPARE(
            messageLabel(frame), u"No name column found. Row 1 must hold the headers First name and Last name."_s);
        QVERIFY(window.page->rows().isEmpty());
        QVERIFY(!frame->importButton()->isVisible());

        // With the path cleared, a click must change nothing: the last file read, names.csv, keeps
        // its place on the button. Settling first gives a wrong change time to show.
        m_files.path.clear();
        QTest::mouseClick(frame->fileButton(), Qt::LeftButton);
        quillora::testing::settle();
        QCOMPARE(frame->fileButton()->text(), u"names.csv"_s);
    }

    // The template is saved under its name and the snack bar says so; French texts and counts.
    void templateAndFrenchTexts()
    {
        testing::LocalDatabaseFixture database;
        Window window(this);
        auto* frame = window.page->findChild<widgets::ImportPageFrame*>();
        // The click ends in the file saver of Window, which stores name and bytes in the test, so
        // no file is written.
        QTest::mouseClick(frame->templateButton(), Qt::LeftButton);
        QCOMPARE(m_savedName, u"students_import_template.csv"_s);
        QCOMPARE(m_savedTemplate, students::studentImportTemplate());
        QCOMPARE(widgets::transientMessageIn(window.page), u"Template downloaded. Fill it and upload."_s);
        // The chips must name the columns in the template's order, since they tell the reader what
        // the header row should hold.
        QStringList chips;
        for (const widgets::Chip* chip : window.page->findChildren<widgets::Chip*>(u"importHeaderChip"_s))
            chips << chip->label();
        QCOMPARE(chips,
            (QStringList {u"First name"_s, u"Last name"_s, u"Gender"_s, u"Date of birth"_s, u"Guardian name"_s,
                u"Guardian phone"_s, u"Guardian email"_s, u"Class"_s}));

        // The texts are switched while the page is open, so the checks below show that it updates
        // labels it has already made.
        widgets::setUiTexts(std::make_shared<l10n::AppLocalizationsFr>());
        QCOMPARE(window.page->findChild<QLabel*>(u"importTitle"_s)->text(), u"Importer des élèves"_s);
        QCOMPARE(frame->fileButton()->text(), u"Choisir .xlsx / .csv"_s);
        const l10n::AppLocalizationsFr fr;
        // Here zero takes the plural, "0 élèves importés", and one takes the singular in both noun
        // and participle.
        QCOMPARE(fr.studentImportPartialFailure(0, u"x"_s), u"0 élèves importés, puis échec : x"_s);
        QCOMPARE(fr.studentImportImportedCount(1), u"1 élève importé."_s);
        // The texts are shared by the whole program, so the default ones are put back for the
        // tests that follow.
        widgets::setUiTexts(l10n::l10nFor());
    }

    // The page with its preview legible at both widths, in both languages and both themes.
    void theFilledPageIsLegible_data() { testing::addPageScreenshotRows(); }
    void theFilledPageIsLegible()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        // Theme and language are set before the window is built and, as named objects, hold until
        // the test ends.
        const testing::RowTheme theme;
        const testing::ShownLanguage shown(french);
        const testing::LocalDatabaseFixture database;
        seedClasses();
        const QTemporaryDir dir;
        m_files.path = writeFile(dir, u"pupils.csv"_s, kTwoPupils);
        const Window window(this, width);
        // Stops here when the preview does not appear; an empty page would be legible and prove
        // nothing.
        QVERIFY(readIn(window));
        testing::keepScreenshot(testing::grabWidget(window.page->window()), u"students"_s,
            u"import-"_s + QString::fromLatin1(QTest::currentDataTag()));
        QUILLORA_VERIFY_LEGIBLE(window.page->window(), u"student import"_s);
    }

    // The page read in the other language, then switched to the row's, shows what the page read in the row's
    // language shows, its preview's statuses included, and stays legible.
    void theFilledPageFollowsALanguageSwitch_data() { testing::addPageScreenshotRows(); }
    void theFilledPageFollowsALanguageSwitch()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        const testing::RowTheme theme;
        const testing::LocalDatabaseFixture database;
        seedClasses();
        const QTemporaryDir dir;
        m_files.path = writeFile(dir, u"pupils.csv"_s, kTwoPupils);
        // The first page is built in the language the row does not ask for, so that the switch
        // further down has something to change.
        const testing::ShownLanguage before(!french);
        const Window switched(this, width);
        QVERIFY(readIn(switched));
        // Set while the first page is open and filled. The second page is built after it and so
        // has known only the row's language, which makes it the standard to compare with.
        const testing::ShownLanguage after(french);
        const Window built(this, width);
        QVERIFY(readIn(built));
        // A text that was stored when the file was read, and not made again on the switch, would
        // differ between the two windows here.
        QUILLORA_VERIFY_SAME_TEXTS(switched.page->window(), built.page->window(), u"student import"_s);
        QUILLORA_VERIFY_LEGIBLE(switched.page->window(), u"student import after a language switch"_s);
    }

private:
    // One import page in a shown window with its own scope. The file saver is replaced by one that
    // records into the test, so the test object has to outlive the window.
    struct Window {
        explicit Window(TestStudentImport* test, int width = 1000)
            : scope({widgets::fileSaverProvider.overrideWithValue(
                widgets::FileSaver([test](QWidget*, const QString& name, const QByteArray& bytes) {
                    test->m_savedName = name;
                    test->m_savedTemplate = bytes;
                    return true;
                }))})
        {
            // The scope is attached before the page is made, so that the page can find its
            // providers from the start.
            scope.attach(&window);
            window.resize(width, 900);
            auto* layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            // The page works for school S, whose classes seedClasses adds. The window owns the
            // page, so it is not deleted separately.
            page = new students::StudentImportPage(u"S"_s, &window);
            layout->addWidget(page);
            window.show();
            // QVERIFY leaves the function it stands in when it fails. Inside the lambda it leaves
            // just the lambda, so the failure is recorded and the constructor runs to its end.
            [&] { QVERIFY(QTest::qWaitForWindowExposed(&window)); }();
        }

        // Declared before the window and so destroyed after it: the page is gone before the scope
        // it uses.
        state::ProviderScope scope;
        QWidget window;
        students::StudentImportPage* page = nullptr;
    };

    // A ready pupil and one in a class the school does not have.
    static constexpr const char* kTwoPupils = "First name,Last name,Gender,Date of birth,Guardian name,Guardian "
                                              "phone,Guardian email,Class\n"
                                              "Ada,Lovelace,F,2012-04-05,Mr Lovelace,677000000,,Form 1A\n"
                                              "Ben,Okafor,M,,,,,Form 9Z\n";
    // Reads the file of the file selector into the page of `window`; false when its rows do not show.
    static bool readIn(const Window& window)
    {
        // The classes have to be there before the click, or Ada's "Form 1A" would be marked
        // unknown as well.
        if (!QTest::qWaitFor([&] { return window.page->classesLoaded(); }))
            return false;
        QTest::mouseClick(window.page->findChild<widgets::ImportPageFrame*>()->fileButton(), Qt::LeftButton);
        // Two rows are expected although one has an unknown class, since rows with problems stay
        // in the preview. The count fits kTwoPupils and has to change with it.
        if (!QTest::qWaitFor([&] { return window.page->rows().size() == 2; }))
            return false;
        testing::settle();
        return true;
    }

    // Needs a LocalDatabaseFixture already in place, as it writes through the shared local
    // database. "Form 3C" belongs to another school, T, and is there beside the two classes of S.
    static void seedClasses()
    {
        async::runTask(local::powerSyncDb->execute(
            u"INSERT INTO sub_class (id, school_id, name) VALUES ('c1', 'S', 'Form 1A'), ('c2', 'S', 'Form 2B'), "
            "('t1', 'T', 'Form 3C')"_s));
    }
    // Gives the full path of the file written into `dir`, or an empty string when it could not be
    // opened. The file is closed when the function returns, so its bytes are on disk before the
    // page reads them; `dir` has to outlive that reading.
    static QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
    {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(bytes);
        return file.fileName();
    }
    static QString summary(const widgets::ImportPageFrame* frame)
    {
        return frame->findChild<QLabel*>(u"importSummary"_s)->text();
    }
    static QString messageLabel(const widgets::ImportPageFrame* frame)
    {
        auto* label = frame->findChild<QLabel*>(u"importMessage"_s);
        // A hidden label may still hold an earlier message, so its text counts only while it is
        // visible.
        return label->isVisible() ? label->text() : QString();
    }
    static QStringList statuses(const QWidget* page)
    {
        // Labels replaced with deleteLater remain children of the page until that event is
        // handled. Without this line the old statuses could be listed beside the new ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList texts;
        for (QLabel* label : page->findChildren<QLabel*>(u"importStatus"_s)) {
            // Asks whether the label would be visible were the page shown, so hidden labels are
            // skipped without depending on the window's own state.
            if (label->isVisibleTo(page))
                texts << label->text();
        }
        return texts;
    }
};

QTEST_MAIN(TestStudentImport)
#include "test_student_import.moc"
