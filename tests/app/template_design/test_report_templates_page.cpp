// The report template list in a window: the gallery, the school's templates and the assignment overview; the
// actions on templates (customise, duplicate, rename, remove), the assignment dialog and the scope pickers; and
// the page as it shows in both languages, both widths and both themes.
#include "app/classes/classes_fixture.h"

#include "core/async/run.h"
#include "core/print/pdf_theme.h"
#include "core/widgets/chip.h"
#include "core/widgets/mobile_list_tile.h"
#include "core/widgets/snack_bar.h"
#include "features/template_design/presentation/list/report_templates_page.h"
#include "features/template_design/presentation/list/template_tile.h"
#include "support/event_loop.h"
#include "support/legibility/legibility.h"
#include "support/screenshots/screenshot.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace classes_test;
using template_design::OpenTemplate;
using template_design::ReportTemplatesPage;
using template_design::TemplateTile;

namespace {

// School S: Form 1 (1A, 1B), Form 2 (2A), Form 3 without classes, and a class without a level.
const QStringList kSchool {
    u"INSERT INTO school (id, name) VALUES ('S', 'Hill School')"_s,
    u"INSERT INTO level (id, school_id, name, order_index) VALUES ('L1', 'S', 'Form 1', 1), ('L2', 'S', 'Form 2', 2), "
    "('L3', 'S', 'Form 3', 3)"_s,
    u"INSERT INTO sub_class (id, school_id, level_id, name) VALUES ('c1a', 'S', 'L1', '1A'), ('c1b', 'S', 'L1', '1B'), "
    "('c2a', 'S', 'L2', '2A'), ('cx', 'S', NULL, 'Loose')"_s,
};

// A published school template "Ours" (version 2) and a draft "Plain".
const QStringList kTemplates {
    u"INSERT INTO report_card_template (id, school_id, name, period, body, published_version, is_archived) VALUES "
    "('T1', 'S', 'Ours', 'term', '{}', 2, 0), ('T2', 'S', 'Plain', 'annual', '{}', 0, 0)"_s,
};

// `where` follows FROM directly, so it starts with the table name and may go on with a condition.
// The number comes back as text, which is why the tests compare it with strings such as "6".
QString count(const QString& where)
{
    return value(u"SELECT COUNT(*) FROM "_s + where);
}

// The chips of the overview, one for each class shown, told from other chips on the page by their
// object name. Classes appear here after their level has been expanded.
QStringList chipTexts(QWidget* page)
{
    QStringList texts;
    for (auto* chip : page->findChildren<widgets::Chip*>()) {
        if (chip->objectName().startsWith(u"class-"))
            texts << chip->label();
    }
    return texts;
}

// Takes the rows that carry the pickerRow property and leaves out other tiles in the sheet. The
// position of a label is also the number that finish() takes for that row.
QStringList sheetRowLabels(widgets::AppSheet* sheet)
{
    QStringList labels;
    for (auto* row : sheet->findChildren<widgets::MobileListTile*>()) {
        if (row->property("pickerRow").isValid())
            labels << row->title();
    }
    return labels;
}

} // namespace

// Each test gets its own database, seeds it further if needed, and calls show() to build the
// window with the page. It then acts through the page's buttons, menus and sheets and checks both
// the page and the stored rows. Opening the editor is replaced by a callback that collects what
// would be opened in m_opened.
class TestReportTemplatesPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Set once, before any page is built and starts to draw its thumbnails.
    void initTestCase()
    {
        theme::applyTheme(theme::ThemeMode::light);
        print::setPdfAssetsFolder(QStringLiteral(QUILLORA_TEST_ASSETS));
    }
    // Runs for each row of a table as well, so every row starts from the school alone, without
    // templates.
    void init()
    {
        m_database = std::make_unique<testing::LocalDatabaseFixture>();
        seed(kSchool);
    }
    // Takes things down in the order of their dependence: the window deletes the page, then the
    // scope goes, and the database goes last because both read from it. The plain page pointer is
    // cleared first so that it never points at a deleted page.
    void cleanup()
    {
        m_page = nullptr;
        m_window.reset();
        m_scope.reset();
        m_database.reset();
        m_opened.clear();
    }

    // The page of a new school: six built-in tiles, no tile of its own, and an overview in which
    // everything falls back to the standard template.
    void aSchoolWithoutTemplatesSeesTheGalleryTheNoteAndTheOverview()
    {
        show(1280);
        QCOMPARE(m_page->galleryTiles().size(), 6);
        QStringList titles;
        for (TemplateTile* tile : m_page->galleryTiles())
            titles << tile->objectName();
        // A tile is named by a prefix and the template's id, and the ids of the built-in ones
        // themselves begin with "builtin:".
        QCOMPARE(titles,
            (QStringList {u"builtin-builtin:standard"_s, u"builtin-builtin:classic-annual"_s,
                u"builtin-builtin:technical-college"_s, u"builtin-builtin:primary-panels"_s,
                u"builtin-builtin:bordered-grades"_s, u"builtin-builtin:competency-grades"_s}));
        QVERIFY(m_page->schoolTiles().isEmpty());
        // The note appears once the query has found no templates. The pointer is tested first
        // because there may be no note yet.
        QTRY_VERIFY(m_page->emptyNote() && m_page->emptyNote()->isVisible());
        QVERIFY(m_page->overview()->isVisible());
        // Nothing assigned: the standard built-in everywhere, from the school.
        QCOMPARE(m_page->findChild<QLabel*>(u"schoolChoice"_s)->text(), u"Standard (default)"_s);
        // A level names its template and where it comes from; with nothing assigned, that is the
        // school's default.
        QCOMPARE(m_page->findChild<QWidget*>(u"level-L1"_s)->findChild<QLabel*>(u"levelChoice"_s)->text(),
            u"Standard (default)  (school default)"_s);
        // The thumbnails arrive.
        TemplateTile* standard = m_page->galleryTiles().first();
        // Drawing a thumbnail can take longer than the usual five seconds of a wait, hence 30.
        QTRY_VERIFY_WITH_TIMEOUT(!standard->isDrawing(), 30000);
        QVERIFY(!standard->picture().isNull());
    }

    // The two widths lie on either side of the limit. At 599 the margins of 16 leave 567, of which
    // two tiles of 275.5 take 551, with 16 over. From 600 on a tile has its fixed 220 and the
    // margins grow to 24.
    void tilesShareTheLineOnNarrowWindows_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<double>("tile");
        QTest::addColumn<int>("margin");
        QTest::newRow("599") << 599 << true << 275.5 << 16;
        QTest::newRow("600") << 600 << false << 220.0 << 24;
    }
    void tilesShareTheLineOnNarrowWindows()
    {
        QFETCH(int, width);
        QFETCH(bool, compact);
        QFETCH(double, tile);
        QFETCH(int, margin);
        QCOMPARE(ReportTemplatesPage::isCompactWidth(width), compact);
        QCOMPARE(ReportTemplatesPage::tileWidthFor(width), tile);
        QCOMPARE(ReportTemplatesPage::outerMarginFor(width), margin);
        show(width);
        QCOMPARE(m_page->tileWidth(), tile);
        // A widget's width is a whole number, so 275.5 becomes 276.
        QCOMPARE(m_page->galleryTiles().first()->width(), qRound(tile));
    }

    // Takes one template through its life: copied from a built-in, duplicated, renamed, assigned
    // and removed, with the stored row checked after each step.
    void customisingDuplicatingRenamingAndRemoving()
    {
        show(1280);
        // Customise a built-in: a copy with its base, opened in the editor with the notice.
        QTest::mouseClick(tile(u"builtin-builtin:classic-annual"_s)->primaryButton(), Qt::LeftButton);
        // The copy is written to the database before the editor opens, so the callback comes later
        // than the click.
        QTRY_COMPARE(m_opened.size(), 1);
        const OpenTemplate copy = m_opened.first();
        QVERIFY(copy.copied);
        QCOMPARE(copy.name, u"Classic annual"_s);
        // The opened template must carry the id of the copy, so that editing goes to the copy and
        // not to the built-in.
        QCOMPARE(copy.templ.id, copy.templateId);
        // Four columns joined into one string. In SQL a NULL among them would make the whole
        // string NULL, so a missing base fails too. The published version 0 marks a draft.
        QCOMPARE(value(u"SELECT base_id || '|' || name || '|' || period || '|' || published_version FROM "
                       "report_card_template WHERE id = '"_s
                     + copy.templateId + u"'"_s),
            u"builtin:classic-annual|Classic annual|annual|0"_s);
        QTRY_COMPARE(m_page->schoolTiles().size(), 1);
        TemplateTile* mine = tile(u"mine-"_s + copy.templateId);
        QCOMPARE(mine->findChild<QLabel*>(u"templateTileBadge"_s)->text(), u"Draft, not published yet"_s);

        // Duplicate: "… 2", no base.
        menu(mine, u"Duplicate"_s);
        QTRY_COMPARE(m_opened.size(), 2);
        QCOMPARE(m_opened[1].name, u"Classic annual 2"_s);
        // A duplicate stores no base; COALESCE turns that NULL into a word which can be compared.
        QCOMPARE(value(u"SELECT COALESCE(base_id, 'none') FROM report_card_template WHERE id = '"_s
                     + m_opened[1].templateId + u"'"_s),
            u"none"_s);

        // Rename: blanks only change nothing; the typed name is stored trimmed.
        QTRY_COMPARE(m_page->schoolTiles().size(), 2);
        const QString renamed = m_opened[1].templateId;
        // The blank name comes first. In the second round the field must still show the name from
        // the database, which proves that the blank one was not stored.
        for (const QString& typed : {u"   "_s, u"  Lower school  "_s}) {
            // The tile is looked up again in each round, because the list may have been rebuilt
            // after the change.
            menu(tile(u"mine-"_s + renamed), u"Rename"_s);
            widgets::AppSheet* sheet = openSheet(m_window.get());
            auto* field = sheet->findChild<QLineEdit*>(u"templateNameField"_s);
            QCOMPARE(field->text(), value(u"SELECT name FROM report_card_template WHERE id = '"_s + renamed + u"'"_s));
            field->setText(typed);
            QTest::keyClick(field, Qt::Key_Return);
            // Waits for the old sheet to go, so that the next round does not find it in place of
            // the new one.
            QTRY_VERIFY(!m_window->findChild<widgets::AppSheet*>());
        }
        QTRY_COMPARE(
            value(u"SELECT name FROM report_card_template WHERE id = '"_s + renamed + u"'"_s), u"Lower school"_s);

        // Remove: cancelling keeps it; confirming archives it and drops the classes' choices of it.
        async::runTask(m_repository.assign(
            report_templates::ReportPeriod::term, u"S"_s, u"c1a"_s, renamed, std::nullopt, std::nullopt));
        // Together with the assignment above this makes one choice for a class and one for a
        // level, so that removal is tested on both kinds.
        async::runTask(m_repository.assign(
            report_templates::ReportPeriod::annual, u"S"_s, std::nullopt, renamed, std::nullopt, u"L2"_s));
        QTRY_VERIFY(tile(u"mine-"_s + renamed));
        menu(tile(u"mine-"_s + renamed), u"Remove"_s);
        press(m_window.get(), u"sheetCancel"_s);
        QTRY_VERIFY(!m_window->findChild<widgets::AppSheet*>());
        // Cancelling leaves both choices in place.
        QCOMPARE(count(u"report_card_template_assignment"_s), u"2"_s);
        menu(tile(u"mine-"_s + renamed), u"Remove"_s);
        QVERIFY(openSheet(m_window.get())->findChild<QLabel*>(u"templateSheetText"_s)->text()
            == u"Remove Lower school? Cards already issued keep their layout."_s);
        press(m_window.get(), u"sheetConfirm"_s);
        // Removing deletes the choices but keeps the template's row, which is only marked as
        // archived and disappears from the page.
        QTRY_COMPARE(count(u"report_card_template_assignment"_s), u"0"_s);
        QCOMPARE(value(u"SELECT is_archived FROM report_card_template WHERE id = '"_s + renamed + u"'"_s), u"1"_s);
        QTRY_COMPARE(m_page->schoolTiles().size(), 1);
    }

    // Covers the assignment dialog with a full set of choices, with none, with a failure in the
    // middle, and for a template that is not yet published.
    void theDialogWritesEveryChoiceOrNone()
    {
        seed(kTemplates);
        show(1280);
        QTRY_COMPARE(m_page->schoolTiles().size(), 2);
        QCOMPARE(tile(u"mine-T1"_s)->findChild<QLabel*>(u"templateTileBadge"_s)->text(), u"Published, version 2"_s);

        // Two periods and three classes: six choices.
        QTest::mouseClick(tile(u"mine-T1"_s)->secondaryButton(), Qt::LeftButton);
        openSheet(m_window.get());
        // The term is already chosen when the dialog opens, so this click adds the second period.
        click(u"use-period-annual"_s);
        click(u"use-scope-2"_s);
        // Scope 2 lists the classes, which are read from the database first.
        QTRY_VERIFY(m_window->findChild<QPushButton*>(u"use-class-c2a"_s));
        // The class without a level is not offered.
        QVERIFY(!m_window->findChild<QPushButton*>(u"use-class-cx"_s));
        for (const QString& subClass : {u"c1a"_s, u"c1b"_s, u"c2a"_s})
            click(u"use-class-"_s + subClass);
        apply();
        QTRY_COMPARE(widgets::transientMessageIn(m_page), u"Saved for 6 choices."_s);
        QCOMPARE(
            count(u"report_card_template_assignment WHERE template_id = 'T1' AND sub_class_id IS NOT NULL"_s), u"6"_s);

        // Nothing chosen: the message, and nothing written.
        QTest::mouseClick(tile(u"builtin-builtin:standard"_s)->secondaryButton(), Qt::LeftButton);
        openSheet(m_window.get());
        // Switches off the period that was chosen from the start, so that nothing is left.
        click(u"use-period-term"_s);
        apply();
        QTRY_COMPARE(widgets::transientMessageIn(m_page), u"Choose at least one card and one level or class."_s);
        QCOMPARE(count(u"report_card_template_assignment"_s), u"6"_s);

        // A write failing half way keeps none of the dialog's choices, and says so.
        seed({u"CREATE TEMP TABLE writes (n INTEGER)"_s, u"INSERT INTO writes VALUES (0)"_s,
            u"CREATE TEMP TRIGGER fourth BEFORE INSERT ON report_card_template_assignment BEGIN "
            "UPDATE writes SET n = n + 1; SELECT RAISE(ABORT, 'disk full') WHERE (SELECT n FROM writes) = 4; END"_s});
        // From here on the fourth insert into the assignments is aborted. The trigger was created
        // after the first six had been written, so its count starts with this dialog.
        QTest::mouseClick(tile(u"builtin-builtin:classic-annual"_s)->secondaryButton(), Qt::LeftButton);
        QCOMPARE(sheetTitle(openSheet(m_window.get())), u"Use \"Classic annual\""_s);
        // Sequence joins the term. Two periods for three levels make six writes, of which three
        // succeed before the trigger stops the fourth.
        click(u"use-period-sequence"_s);
        click(u"use-scope-1"_s);
        QTRY_VERIFY(m_window->findChild<QCheckBox*>(u"use-level-L3"_s));
        // Levels are check boxes, which click() does not find, so they are clicked directly.
        for (const QString& level : {u"L1"_s, u"L2"_s, u"L3"_s})
            QTest::mouseClick(m_window->findChild<QCheckBox*>(u"use-level-"_s + level), Qt::LeftButton);
        apply();
        QTRY_VERIFY(widgets::transientMessageIsError(m_page));
        QVERIFY(widgets::transientMessageIn(m_page).startsWith(u"Nothing was saved."_s));
        // The six choices from the start and no more: the three that had gone through were taken
        // back together with the failed one.
        QCOMPARE(count(u"report_card_template_assignment"_s), u"6"_s);
        // A built-in is stored by its base id, so a single leftover of this dialog would be
        // counted here.
        QCOMPARE(count(u"report_card_template_assignment WHERE base_id IS NOT NULL"_s), u"0"_s);

        // An unpublished template explains itself first.
        QTest::mouseClick(tile(u"mine-T2"_s)->secondaryButton(), Qt::LeftButton);
        // The title is the bare name and not "Use …", which tells the explanation from the dialog.
        // Confirming it opens the template itself, not a copy.
        QCOMPARE(sheetTitle(openSheet(m_window.get())), u"Plain"_s);
        press(m_window.get(), u"sheetConfirm"_s);
        QTRY_COMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().templateId, u"T2"_s);
        QVERIFY(!m_opened.first().copied);
    }

    // "Use for classes" over a school of many classes, at 1280 by 800 and on a phone: choosing the classes grows
    // the body up to what the window leaves, then it scrolls; the sheet and its "Apply" stay inside the window.
    void theUseForSheetFitsTheWindow_data() { testing::addPageScreenshotRows(); }
    // Compares the sheet with the window in screen coordinates, because the sheet can be part of
    // the window or a window of its own.
    void theUseForSheetFitsTheWindow()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        // Theme and language are set before the page is built and put back when the row ends.
        const testing::RowTheme theme;
        const testing::ShownLanguage language(french);
        QStringList classes;
        // Spreads 48 classes evenly over the three levels, 16 to each: class 1 goes to L2, class 2
        // to L3, class 3 to L1.
        for (int i = 1; i <= 48; ++i)
            classes << u"('m%1', 'S', 'L%2', 'Form %2 %1')"_s.arg(i).arg(1 + i % 3);
        seed(kTemplates);
        seed({u"INSERT INTO sub_class (id, school_id, level_id, name) VALUES "_s + classes.join(u", "_s)});
        show(width);
        // show() makes the window 900 high; here it has to fit into 800.
        m_window->resize(width, 800);
        QTRY_COMPARE(m_page->schoolTiles().size(), 2);
        QTest::mouseClick(tile(u"mine-T1"_s)->secondaryButton(), Qt::LeftButton);
        widgets::AppSheet* sheet = openSheet(m_window.get());
        click(u"use-scope-2"_s);
        // The last class added is there, so the list is complete before anything is measured.
        QTRY_VERIFY(m_window->findChild<QPushButton*>(u"use-class-m48"_s));
        quillora::testing::settle();
        // What has to fit is the sheet itself when it lives in the page's window, and otherwise
        // the separate window around it.
        QWidget* host = sheet->window() == m_window.get() ? static_cast<QWidget*>(sheet) : sheet->window();
        const QRect inWindow(m_window->mapToGlobal(QPoint(0, 0)), m_window->size());
        QVERIFY2(inWindow.contains(QRect(host->mapToGlobal(QPoint(0, 0)), host->size())),
            qPrintable(u"sheet %1 high"_s.arg(host->height())));
        auto* apply = m_window->findChild<QPushButton*>(u"use-apply"_s);
        QVERIFY(apply->isVisible());
        QVERIFY(inWindow.contains(QRect(apply->mapToGlobal(QPoint(0, 0)), apply->size())));
        auto* body = sheet->findChild<QScrollArea*>(u"appSheetScroll"_s);
        // A maximum of 0 would mean that all the content fits without scrolling.
        QVERIFY(body->verticalScrollBar()->maximum() > 0); // the classes scroll
        if (sheet->presentation() == widgets::AppSheet::Presentation::dialog)
            QVERIFY(host->height() > m_window->height() / 2); // not a strip: as tall as the window leaves
        QUILLORA_VERIFY_LEGIBLE(host, u"use for classes"_s);
        sheet->dismiss();
    }

    // Shows the order in which a template is found: the class's own choice, then that of its
    // level, then the school's default.
    void theOverviewShowsWhereEachChoiceComesFrom()
    {
        seed(kTemplates);
        show(1280);
        QTRY_COMPARE(m_page->schoolTiles().size(), 2);
        // The template argument is empty and a built-in is named instead, for the whole level L1.
        // The next call gives class 1B a school template of its own, which has to win over the
        // level's.
        async::runTask(m_repository.assign(report_templates::ReportPeriod::term, u"S"_s, std::nullopt, std::nullopt,
            u"builtin:technical-college"_s, u"L1"_s));
        async::runTask(m_repository.assign(report_templates::ReportPeriod::term, u"S"_s, u"c1b"_s, u"T1"_s));
        expand(u"L1"_s);
        QTRY_COMPARE(chipTexts(m_page).size(), 2);
        expand(u"L2"_s);
        // 1A has no choice and takes its level's, 1B has its own, and 2A has neither and ends at
        // the school's default.
        QTRY_COMPARE(chipTexts(m_page),
            (QStringList {u"1A: Technical college  (from its level)"_s, u"1B: Ours  (own choice)"_s,
                u"2A: Standard (default)  (school default)"_s}));
        // A level without classes says so; the class without a level is shown nowhere.
        expand(u"L3"_s);
        QTRY_VERIFY(labelTexts(m_page->findChild<QWidget*>(u"level-L3"_s)).contains(u"No classes yet."_s));
        // Still the three chips of L1 and L2: the class without a level has none.
        QCOMPARE(chipTexts(m_page).size(), 3);

        // The class's picker offers "Same as …", the published template only, then the gallery.
        async::run(m_page->change(std::nullopt, u"c1b"_s, u"1B"_s));
        widgets::AppSheet* sheet = openSheet(m_window.get());
        // Eight rows: the way back to the inherited choice, one published school template and the
        // six built-in ones. The draft "Plain" is missing.
        const QStringList labels = sheetRowLabels(sheet);
        QCOMPARE(labels,
            (QStringList {u"Same as the level or school"_s, u"Ours"_s, u"Standard"_s, u"Classic annual"_s,
                u"Technical college"_s, u"Primary with panels"_s, u"Bordered with grades"_s,
                u"Competency with grades"_s}));
        // Row 0 is "Same as the level or school". Choosing it deletes the class's own row, so 1B
        // falls back to the template of its level.
        sheet->finish(0);
        QTRY_COMPARE(count(u"report_card_template_assignment WHERE sub_class_id = 'c1b'"_s), u"0"_s);
        QTRY_COMPARE(chipTexts(m_page).value(1), u"1B: Technical college  (from its level)"_s);

        // Another period shows its own choices.
        QTest::mouseClick(m_page->findChild<QPushButton*>(u"overview-period-annual"_s), Qt::LeftButton);
        QTRY_COMPARE(m_page->period(), report_templates::ReportPeriod::annual);
        // Both assignments were made for the term, so for the annual card every class is back at
        // the default.
        QTRY_COMPARE(chipTexts(m_page).value(0), u"1A: Standard (default)  (school default)"_s);
    }

    // Every tile shows its badge and its two buttons whole in its 220 px, in both languages: the French draft badge
    // ("Brouillon, pas encore publié") takes a second line, "Utiliser pour des classes" fits its button.
    void tilesShowTheirBadgeAndButtonsWhole_data()
    {
        QTest::addColumn<bool>("french");
        QTest::newRow("en") << false;
        QTest::newRow("fr") << true;
    }
    // Compares the size each part needs with the size it got, so that a text cut off inside its
    // widget is noticed.
    void tilesShowTheirBadgeAndButtonsWhole()
    {
        QFETCH(bool, french);
        const Language language(french);
        seed(kTemplates);
        show(1280);
        QTRY_COMPARE(m_page->schoolTiles().size(), 2);
        QCOMPARE(tile(u"mine-T2"_s)->findChild<QLabel*>(u"templateTileBadge"_s)->text(),
            french ? u"Brouillon, pas encore publié"_s : u"Draft, not published yet"_s);
        QList<TemplateTile*> tiles = m_page->galleryTiles();
        tiles += m_page->schoolTiles();
        for (TemplateTile* shown : std::as_const(tiles)) {
            // Before the layout has run, the sizes of a tile say nothing.
            QTRY_VERIFY(shown->isVisible() && shown->height() > 200); // laid out
            QCOMPARE(shown->width(), 220);
            QList<QWidget*> parts {shown->primaryButton(), shown->secondaryButton()};
            // A tile without a badge is checked for its two buttons alone.
            if (auto* badge = shown->findChild<QLabel*>(u"templateTileBadge"_s))
                parts.append(badge);
            for (QWidget* part : std::as_const(parts)) {
                const QRect box(part->mapTo(shown, QPoint()), part->size());
                QVERIFY2(shown->rect().contains(box), qPrintable(shown->objectName() + u" "_s + part->objectName()));
                const auto* label = qobject_cast<QLabel*>(part);
                // The size hint of a wrapping label assumes a width of its own choosing. What
                // counts is the height it needs at the width it really has.
                const QSize needed = label && label->wordWrap()
                    ? QSize(label->minimumSizeHint().width(), label->heightForWidth(label->width()))
                    : part->sizeHint();
                QVERIFY2(needed.width() <= part->width() && needed.height() <= part->height(),
                    qPrintable(shown->objectName() + u" "_s + part->objectName()));
            }
        }
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"report templates page"_s);
    }

    void screenshots_data() { testing::addPageScreenshotRows(); }
    // Keeps one picture of the page and one of the dialog for each row, and checks the text in
    // both for legibility.
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, french);
        const Language language(french);
        const testing::RowTheme theme;
        seed(kTemplates);
        show(width);
        QTRY_COMPARE(m_page->schoolTiles().size(), 2);
        expand(u"L1"_s);
        QTRY_COMPARE(chipTexts(m_page).size(), 2);
        // Waits for all thumbnails, so that the picture does not show tiles still being drawn.
        for (TemplateTile* shown : m_page->galleryTiles())
            QTRY_VERIFY_WITH_TIMEOUT(!shown->isDrawing(), 30000);
        if (french)
            QCOMPARE(tile(u"mine-T1"_s)->findChild<QLabel*>(u"templateTileBadge"_s)->text(), u"Publié, version 2"_s);
        // The name of the row goes into the name of the picture and keeps the rows apart.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const QImage page = testing::grabWidget(m_window.get());
        // Guards against an empty picture, which would have very few colours.
        QVERIFY(testing::distinctColours(page) > 8);
        QVERIFY(!testing::keepScreenshot(page, u"report_templates"_s, tag).isEmpty());
        QUILLORA_VERIFY_LEGIBLE(m_window.get(), u"report templates page"_s);
        QTest::mouseClick(tile(u"mine-T1"_s)->secondaryButton(), Qt::LeftButton);
        widgets::AppSheet* sheet = openSheet(m_window.get());
        click(u"use-scope-2"_s);
        QTRY_VERIFY(m_window->findChild<QPushButton*>(u"use-class-c1a"_s));
        // Takes the window around the sheet, which need not be the page's window.
        QVERIFY(
            !testing::keepScreenshot(testing::grabWidget(sheet->window()), u"report_templates"_s, tag + u"-dialog"_s)
                 .isEmpty());
        QUILLORA_VERIFY_LEGIBLE(sheet->window(), u"assignment dialog"_s);
        sheet->dismiss();
        QTRY_VERIFY(!m_window->findChild<widgets::AppSheet*>());
    }

private:
    // The scope is attached to the window before the page is created as its child, so the page can
    // find it from the start. Called after the test has seeded its templates.
    void show(int width)
    {
        m_scope = scopeFor({u"principal"_s});
        m_window = std::make_unique<QWidget>();
        m_scope->attach(m_window.get());
        m_window->resize(width, 900);
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The callback stands in for the editor and records what it would have opened. The window
        // owns the page.
        m_page = new ReportTemplatesPage(
            u"S"_s, [this](OpenTemplate opened) { m_opened.append(opened); }, m_repository, m_window.get());
        layout->addWidget(m_page);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    // Clicks the level's own button, found below the line of that level, because every line uses
    // the same button name.
    void expand(const QString& level) const
    {
        auto* line = m_page->findChild<QWidget*>(u"level-"_s + level);
        QVERIFY(line);
        QTest::mouseClick(line->findChild<QToolButton*>(u"levelExpand"_s), Qt::LeftButton);
    }
    // Includes the texts of hidden labels.
    static QStringList labelTexts(QWidget* root)
    {
        QStringList texts;
        for (auto* label : root->findChildren<QLabel*>())
            texts << label->text();
        return texts;
    }
    // Null as long as there is no such tile, which makes it usable as the condition of a wait.
    TemplateTile* tile(const QString& identity) const { return m_page->findChild<TemplateTile*>(identity); }
    // Chooses an entry of a school tile's menu.
    static void menu(TemplateTile* tile, const QString& entry)
    {
        // Triggers the action itself without opening the menu, so no popup has to be found and
        // closed. The entry is matched by its shown text, and a missing one fails with that text.
        QVERIFY(tile && tile->menuButton());
        for (QAction* action : tile->menuButton()->menu()->actions()) {
            if (action->text() == entry) {
                action->trigger();
                return;
            }
        }
        QFAIL(qPrintable(entry));
    }
    // Waits for the button, since parts of a dialog appear after a query. The helper returns void
    // because the test macros leave a function with a plain return.
    void click(const QString& name)
    {
        QPushButton* button = nullptr;
        QTRY_VERIFY((button = m_window->findChild<QPushButton*>(name)) != nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    // "Apply", and the dialog gone.
    void apply()
    {
        click(u"use-apply"_s);
        QTRY_VERIFY(!m_window->findChild<widgets::AppSheet*>());
    }
    static QString sheetTitle(widgets::AppSheet* sheet)
    {
        auto* title = sheet->findChild<QLabel*>(u"appSheetTitle"_s);
        // An empty string when the sheet has no title, so that a comparison fails instead of
        // crashing.
        return title ? title->text() : QString();
    }

    std::unique_ptr<testing::LocalDatabaseFixture> m_database;
    std::unique_ptr<state::ProviderScope> m_scope;
    std::unique_ptr<QWidget> m_window;
    // Not owned: the page belongs to m_window and is set anew by each show().
    ReportTemplatesPage* m_page = nullptr;
    // One repository for the whole run, while the database below it is new for each test.
    report_templates::TemplateRepository m_repository;
    // What the page asked to open, in order; emptied after each test.
    QList<OpenTemplate> m_opened;
};

// The include below brings in the generated code of the class, which is defined in this .cpp file.
QTEST_MAIN(TestReportTemplatesPage)
#include "test_report_templates_page.moc"
