/*
 * Drives the choosers, the filter bar and the paginated table by clicks and keys in a shown
 * window, then reads back what they show and report. A chooser is a coroutine: kit_test::start
 * runs it, the test taps its rows and polls the state for the answer. The helpers find rows and
 * labels among the child widgets by title or object name, so those names must stay in step with
 * the widgets. Most table cases share pupils and tableFields, whose rows have predictable names,
 * marks and forms.
 */
#include "core/widgets/app_sheet.h"
#include "core/widgets/chip.h"
#include "core/widgets/filter_bar.h"
#include "core/widgets/mobile_list_tile.h"
#include "core/widgets/one_line_label.h"
#include "core/widgets/paginated_table.h"
#include "core/widgets/picker_field.h"
#include "core/widgets/picker_page.h"
#include "core/widgets/pickers.h"
#include "core/widgets/table_cards_view.h"
#include "core/widgets/table_rows_view.h"
#include "kit_fixture.h"
#include "support/screenshots/screenshot.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace quillora::widgets;

namespace {

// Value and label share a number counted from 0, so a tap on "Option 4" must answer "v4". The
// other members stay empty.
QList<PickerOption<QString>> options(int count)
{
    QList<PickerOption<QString>> result;
    for (int i = 0; i < count; ++i)
        result.append({u"v%1"_s.arg(i), u"Option %1"_s.arg(i), {}, {}});
    return result;
}

// The rows a chooser shows now, in order, by their title.
QStringList shownRows(QWidget* host)
{
    // The "pickerRow" property separates a chooser's rows from other tiles in the same window, and
    // hidden rows are left out. The order is that of the widget tree.
    QStringList titles;
    for (const MobileListTile* tile : host->findChildren<MobileListTile*>()) {
        if (tile->isVisible() && tile->property("pickerRow").isValid())
            titles.append(tile->title());
    }
    return titles;
}

// Gives the first visible tile with this title, or null when there is none yet, which lets tapRow
// poll it.
MobileListTile* rowTitled(QWidget* host, const QString& title)
{
    for (MobileListTile* tile : host->findChildren<MobileListTile*>()) {
        if (tile->isVisible() && tile->title() == title)
            return tile;
    }
    return nullptr;
}

// Waits for the row first, since a chooser may fill in after it opens. If the wait fails, the
// macro returns from this helper only: the test is marked as failed, but its caller runs on.
void tapRow(QWidget* host, const QString& title)
{
    QTRY_VERIFY(rowTitled(host, title));
    QTest::mouseClick(rowTitled(host, title), Qt::LeftButton);
}

// A table row as the tests use it. The mark is text, so it takes a numeric column to sort it by
// value.
struct Pupil {
    QString name;
    QString mark;
    QString form;
};

// Counts from 1 and pads the number to three digits, so the order by name is also the order by
// number. Marks run from 0 to 19 and repeat; odd numbers are in Form 1 and even ones in Form 2.
// Pupil 002, for example, has mark 2 and is in Form 2.
QList<Pupil> pupils(int count)
{
    QList<Pupil> rows;
    for (int i = 1; i <= count; ++i)
        rows.append(
            {u"Pupil %1"_s.arg(i, 3, 10, QChar(u'0')), QString::number(i % 20), i % 2 ? u"Form 1"_s : u"Form 2"_s});
    return rows;
}

using Table = PaginatedTable<Pupil>;

// Name, Mark and Form are columns 0, 1 and 2, and several tests use these numbers. Changing the
// flex or minimum widths also changes the sums expected in columnWidthsFillTheTable.
Table::Fields tableFields(QList<Pupil> rows)
{
    Table::Fields fields;
    fields.rows = std::move(rows);
    fields.columns = {textColumn<Pupil>(u"Name"_s, [](const Pupil& p) { return p.name; }, {.flex = 3}),
        textColumn<Pupil>(u"Mark"_s, [](const Pupil& p) { return p.mark; }, {.numeric = true}),
        textColumn<Pupil>(u"Form"_s, [](const Pupil& p) { return p.form; }, {.minWidth = 110})};
    // The first option of the filter has no predicate and stands for no filter; the other two
    // compare the form.
    fields.filters = {{u"Form"_s,
        {{u"All"_s, {}}, {u"Form 1"_s, [](const Pupil& p) { return p.form == u"Form 1"; }},
            {u"Form 2"_s, [](const Pupil& p) { return p.form == u"Form 2"; }}}}};
    return fields;
}

// The name must belong to a label that exists in the table, because the result of the lookup is
// used at once.
QString textOf(QWidget* table, const QString& name)
{
    return table->findChild<QLabel*>(name)->text();
}

// shownRows gives indexes into rows(), in the order shown. Going through them tells the sorted,
// filtered and paged view apart from the stored rows, which do not move.
QStringList shownNames(const Table& table)
{
    QStringList names;
    for (const int row : table.shownRows())
        names.append(table.rows()[row].name);
    return names;
}

} // namespace

class TestKitLists : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kit_test::setUpTheme(); }

    void pickOneShowsASheetUpToEightOptions_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("form");
        // Two rules meet here: up to eight options open a sheet, nine a page. Only for a sheet
        // does the width matter, and 599 turns the dialog into a bottom sheet.
        QTest::newRow("8 options, wide: dialog") << 8 << 800 << u"dialog"_s;
        QTest::newRow("8 options, narrow: bottom sheet") << 8 << 599 << u"bottomSheet"_s;
        QTest::newRow("9 options, wide: page") << 9 << 800 << u"page"_s;
        QTest::newRow("9 options, narrow: page") << 9 << 599 << u"page"_s;
    }

    void pickOneShowsASheetUpToEightOptions()
    {
        QFETCH(int, count);
        QFETCH(int, width);
        QFETCH(QString, form);
        auto host = kit_test::shownWindow(width, 700);
        // The task runs at once until it first has to wait, so the chooser must already be in the
        // window when the next lines look for it without polling.
        const auto result = kit_test::start(pickOne<QString>(host.get(), options(count), u"Class"_s, u"v2"_s));
        auto* sheet = host->findChild<AppSheet*>();
        auto* page = host->findChild<PickerPage*>();
        if (form == u"page") {
            QVERIFY(page && !sheet);
            QVERIFY(page->searchField()->isVisible());
            // The page covers the whole window, unlike a sheet.
            QCOMPARE(page->geometry(), host->rect());
        } else {
            QVERIFY(sheet && !page);
            // Compares two truths, so one line covers both sheet rows: the presentation is dialog
            // exactly when the row expects it.
            QCOMPARE(sheet->presentation() == AppSheet::Presentation::dialog, form == u"dialog");
        }
        QTRY_COMPARE(shownRows(host.get()).size(), count);
        // "v2" was passed as the current value, so its row must be marked from the start.
        QVERIFY(rowTitled(host.get(), u"Option 2"_s)->isSelected());
        tapRow(host.get(), u"Option 4"_s);
        QTRY_VERIFY(result->done);
        // There are two optionals here. The outer one is filled when the task ends; the inner one
        // is the chooser's answer and would be empty if the user had left without choosing.
        QCOMPARE(*result->value, std::optional<QString>(u"v4"_s));
    }

    void pageSearchMatchesLabelsAndSubtitles_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("shown");
        // Nine subjects, one more than a sheet takes, so the chooser opens as a page with a search
        // field.
        const QStringList all {u"Mathematics"_s, u"Physics"_s, u"Chemistry"_s, u"Biology"_s, u"History"_s,
            u"Geography"_s, u"English"_s, u"French"_s, u"Ecology"_s};
        // Surrounding spaces are cut off, which leaves an empty search, and that matches
        // everything.
        QTest::newRow("spaces only: all") << u"   "_s << all;
        // Case does not matter, and subtitles count: Physics is found through "Applied maths".
        QTest::newRow("MATH with spaces") << u"  MATH "_s << QStringList {u"Mathematics"_s, u"Physics"_s};
        // Only the subtitle "Langue étrangère" holds an é. If accents were folded to plain
        // letters, Chemistry, Geography and others with an e would show as well.
        QTest::newRow("no accent folding") << u"é"_s << QStringList {u"French"_s};
        QTest::newRow("nothing") << u"zz"_s << QStringList();
    }

    void pageSearchMatchesLabelsAndSubtitles()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, shown);
        auto host = kit_test::shownWindow(800, 700);
        const QList<PickerOption<int>> subjects {{1, u"Mathematics"_s, {}, {}},
            {2, u"Physics"_s, u"Applied maths"_s, {}}, {3, u"Chemistry"_s, {}, {}}, {4, u"Biology"_s, {}, {}},
            {5, u"History"_s, {}, {}}, {6, u"Geography"_s, {}, {}}, {7, u"English"_s, {}, {}},
            {8, u"French"_s, u"Langue étrangère"_s, {}}, {9, u"Ecology"_s, {}, {}}};
        const auto result = kit_test::start(pickOne<int>(host.get(), subjects, u"Subject"_s));
        auto* page = host->findChild<PickerPage*>();
        QVERIFY(page);
        // QTest types ASCII only; other letters go in as an input method would commit them.
        if (std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.unicode() < 128; }))
            QTest::keyClicks(page->searchField(), typed);
        else
            page->searchField()->insert(typed);
        QTRY_COMPARE(shownRows(host.get()), shown);
        QCOMPARE(host->findChild<QLabel*>(u"pickerNoMatches"_s)->isVisible(), shown.isEmpty());
        // Just one data row, the search for "MATH", leaves two matches, so the picture is kept
        // once.
        if (shown.size() == 2)
            quillora::testing::keepScreenshot(quillora::testing::grabWidget(host.get()), u"kit"_s, u"picker_search"_s);
        // Leaving with Escape still completes the task, with an empty answer; otherwise the caller
        // would wait for ever.
        QTest::keyClick(page, Qt::Key_Escape);
        QTRY_VERIFY(result->done);
        QCOMPARE(*result->value, std::optional<int>());
    }

    void pickManyAnswersTheSetOnlyOnAdd_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Add (0)") << u"add nothing"_s;
        QTest::newRow("ticks then Add") << u"tick"_s;
        QTest::newRow("Clear all then Add") << u"clear"_s;
        QTest::newRow("back") << u"back"_s;
        QTest::newRow("close") << u"close"_s;
    }

    void pickManyAnswersTheSetOnlyOnAdd()
    {
        QFETCH(QString, how);
        auto host = kit_test::shownWindow(599, 700);
        // "gone" is not among the three options, v0 to v2, yet it counts as chosen: the button is
        // expected to read "Add (2)".
        const QList<QString> initial = how == u"clear" ? QList<QString> {u"v1"_s, u"gone"_s} : QList<QString>();
        const auto result = kit_test::start(pickMany<QString>(host.get(), options(3), initial, u"Subjects"_s));
        auto* page = host->findChild<PickerPage*>();
        QVERIFY(page);
        auto* add = page->findChild<QPushButton*>(u"pickerAddSelected"_s);
        auto* clearAll = page->findChild<QPushButton*>(u"pickerClearAll"_s);
        QCOMPARE(clearAll->isVisible(), !initial.isEmpty());
        // Begins as a present but empty list, the answer to Add with nothing ticked. That differs
        // from no answer at all, which reset() stands for in the two ways of leaving the page.
        std::optional<QList<QString>> expected = QList<QString>();
        if (how == u"tick") {
            tapRow(host.get(), u"Option 2"_s);
            tapRow(host.get(), u"Option 0"_s);
            tapRow(host.get(), u"Option 1"_s);
            tapRow(host.get(), u"Option 1"_s); // unticked again
            QVERIFY(clearAll->isVisible());
            // The answer keeps the order of ticking, not that of the options: v2 was ticked before
            // v0, and v1 dropped out when it was unticked.
            expected = QList<QString> {u"v2"_s, u"v0"_s};
        } else if (how == u"clear") {
            QCOMPARE(add->text(), u"Add (2)"_s);
            QTest::mouseClick(clearAll, Qt::LeftButton);
            // With nothing left to clear, the button hides itself.
            QVERIFY(!clearAll->isVisible());
        }
        if (how == u"back") {
            QTest::keyClick(page, Qt::Key_Escape);
            expected.reset();
        } else if (how == u"close") {
            QTest::mouseClick(page->findChild<QToolButton*>(u"pickerClose"_s), Qt::LeftButton);
            expected.reset();
        } else {
            // The count on the button follows the ticks: 2 after ticking v2 and v0, 0 after
            // clearing or when nothing was ticked.
            QCOMPARE(add->text(), u"Add (%1)"_s.arg(expected->size()));
            QTest::mouseClick(add, Qt::LeftButton);
        }
        QTRY_VERIFY(result->done);
        QCOMPARE(*result->value, expected);
        // Polled because the page may stay a moment longer than the answer it gave.
        QTRY_VERIFY(!host->findChild<PickerPage*>());
    }

    void nullableFieldNeverHandsOutItsNoneEntry()
    {
        auto host = kit_test::shownWindow(800, 600);
        // Collects what the callback gets, so the test sees both how often the field reports and
        // with which value.
        QList<std::optional<int>> reported;
        auto* field = new NullablePickerField<int>(
            u"Department"_s, {{1, u"Sciences"_s, {}, {}}, {2, u"Arts"_s, {}, {}}}, u"Not set"_s, std::nullopt,
            [&reported](const std::optional<int>& v) { reported.append(v); }, {}, true, host.get());
        field->setGeometry(10, 10, 300, 70);
        field->show();
        QCOMPARE(field->shownText(), u"Not set"_s);
        QTest::mouseClick(field->field(), Qt::LeftButton);
        tapRow(host.get(), u"Arts"_s);
        QTRY_COMPARE(reported.size(), 1);
        QCOMPARE(reported.last(), std::optional<int>(2));
        QTRY_COMPARE(field->shownText(), u"Arts"_s);
        // The first sheet has to be gone before the field opens another, or the next tap could
        // land on the "Not set" row of the old one.
        QTRY_VERIFY(!host->findChild<AppSheet*>());
        QTest::mouseClick(field->field(), Qt::LeftButton);
        tapRow(host.get(), u"Not set"_s);
        QTRY_COMPARE(reported.size(), 2);
        // The "Not set" entry is only a row in the chooser. Outside, it must appear as an empty
        // optional, both in the callback and in value().
        QCOMPARE(reported.last(), std::optional<int>());
        QCOMPARE(field->value(), std::optional<int>());
        QTRY_COMPARE(field->shownText(), u"Not set"_s);
    }

    void pickerFieldTakesANewInitialValue()
    {
        auto host = kit_test::shownWindow(800, 600);
        int calls = 0;
        auto* field = new PickerField<QString>(
            u"Class"_s, [&calls](const QString&) { ++calls; }, options(3), u"v0"_s, {}, host.get());
        field->setGeometry(10, 10, 300, 70);
        field->show();
        QTest::mouseClick(field, Qt::LeftButton);
        tapRow(host.get(), u"Option 2"_s);
        QTRY_COMPARE(field->shownText(), u"Option 2"_s);
        field->setInitialValue(u"v0"_s); // the same initial value: the user's choice stays
        QCOMPARE(field->shownText(), u"Option 2"_s);
        // A different initial value does replace the user's choice, here Option 2 by Option 1.
        field->setInitialValue(u"v1"_s);
        QCOMPARE(field->shownText(), u"Option 1"_s);
        // Only the tap called back; values set from code must change the text without reporting.
        QCOMPARE(calls, 1);
        field->setEnabled(false);
        QTest::mouseClick(field, Qt::LeftButton);
        // Gives a sheet the chance to open before the test claims that there is none; checked at
        // once, the claim would prove little.
        QCoreApplication::processEvents();
        QVERIFY(!host->findChild<AppSheet*>());
    }

    void columnsSortByTheirKind_data()
    {
        QTest::addColumn<bool>("numeric");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("sorted");
        // Sorted by value, with text that is no number at the end. As plain text, "10" would come
        // before "9".
        QTest::newRow("numbers") << true << QStringList {u"10"_s, u"9"_s, u"n/a"_s, u"-2"_s}
                                 << QStringList {u"-2"_s, u"9"_s, u"10"_s, u"n/a"_s};
        // The é stands beside E, between d and f. By character code, E would come before d and é
        // after f.
        QTest::newRow("accents with their letter")
            << false << QStringList {u"f"_s, u"é"_s, u"E"_s, u"d"_s} << QStringList {u"d"_s, u"E"_s, u"é"_s, u"f"_s};
    }

    void columnsSortByTheirKind()
    {
        QFETCH(bool, numeric);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, sorted);
        const auto column = textColumn<QString>(u"Value"_s, [](const QString& s) { return s; }, {.numeric = numeric});
        QStringList byComparator = texts;
        // std::sort needs a yes or no, so lessBy makes a less-than test out of the column's
        // comparator.
        std::sort(byComparator.begin(), byComparator.end(), quillora::utils::lessBy(column.comparator()));
        QCOMPARE(byComparator, sorted);
        // The table, which reads each text once per sort, gives the same order.
        auto host = kit_test::shownWindow(800, 600);
        auto* table = new PaginatedTable<QString>({texts, {column}}, host.get());
        table->setGeometry(0, 0, 800, 500);
        table->show();
        // A first toggle on an unsorted table sorts upwards, the same direction as the comparator
        // above.
        table->toggleSort(0);
        QStringList shown;
        for (const int row : table->shownRows())
            shown.append(texts[row]);
        QCOMPARE(shown, sorted);
        // This column has only a widget builder and no text to compare, so it offers no comparator
        // to sort by.
        const TableColumn<QString> bare {u"Picture"_s, [](const QString&) { return new QWidget; }};
        QVERIFY(!bare.comparator());
    }

    void filterBarOffersOnlyUnsetFilters()
    {
        auto host = kit_test::shownWindow(800, 600);
        QList<std::pair<int, int>> changes;
        // One option index per filter, in the order of specs; 0 is "All" and means that the filter
        // is not set.
        QList<int> chosen {0, 0};
        const QList<quillora::utils::ListFilter<QString>> specs {
            {u"Form"_s, {{u"All"_s, {}}, {u"Form 1"_s, {}}, {u"Form 2"_s, {}}}},
            {u"Sex"_s, {{u"All"_s, {}}, {u"Girls"_s, {}}, {u"Boys"_s, {}}}}};
        // Reports the filter's index and the chosen option's index. The test plays the part of the
        // owner: it records the change and hands new choices back through setChoices.
        auto* bar = new FilterBar([&](int f, int o) { changes.append({f, o}); }, {}, host.get());
        bar->setChoices(specs, chosen);
        bar->setGeometry(0, 0, 800, 100);
        bar->show();
        // Labels of the chips that show whenever the bar does, in the order of the widget tree.
        // Hidden chips are skipped, as the bar may keep some.
        const auto chips = [bar] {
            QStringList labels;
            for (const Chip* chip : bar->findChildren<Chip*>()) {
                if (chip->isVisibleTo(bar))
                    labels.append(chip->label());
            }
            return labels;
        };
        QCOMPARE(chips(), QStringList {u"Add filter"_s});
        QTest::mouseClick(bar->findChild<Chip*>(u"filterAdd"_s), Qt::LeftButton);
        QTRY_COMPARE(shownRows(host.get()), (QStringList {u"Form"_s, u"Sex"_s}));
        tapRow(host.get(), u"Sex"_s);
        // Choosing the filter leads straight to its options.
        QTRY_COMPARE(shownRows(host.get()), (QStringList {u"All"_s, u"Girls"_s, u"Boys"_s}));
        tapRow(host.get(), u"Boys"_s);
        // Filter 1 is Sex and its option 2 is Boys, so the whole way through both choosers gives a
        // single report.
        QTRY_COMPARE(changes, (QList<std::pair<int, int>> {{1, 2}}));

        bar->setChoices(specs, {0, 2});
        // Form is still at 0 and gets no chip of its own; it is what "Add filter" has left to
        // offer.
        QTRY_COMPARE(chips(), (QStringList {u"Sex: Boys"_s, u"Add filter"_s}));
        quillora::testing::keepScreenshot(quillora::testing::grabWidget(bar), u"kit"_s, u"filter_bar"_s);
        // One unset filter: "Add filter" opens its options without a chooser of filters.
        QTRY_VERIFY(!host->findChild<AppSheet*>());
        QTest::mouseClick(bar->findChild<Chip*>(u"filterAdd"_s), Qt::LeftButton);
        QTRY_COMPARE(shownRows(host.get()), (QStringList {u"All"_s, u"Form 1"_s, u"Form 2"_s}));
        // Closed without a choice, and waited for, so that the sheet does not cover the chip
        // clicked next.
        host->findChild<AppSheet*>()->dismiss();
        QTRY_VERIFY(!host->findChild<AppSheet*>());
        QTest::mouseClick(bar->findChild<Chip*>(u"filterChip"_s)->deleteButton(), Qt::LeftButton);
        // Removing a chip is reported as going back to option 0 of that filter.
        QCOMPARE(changes.last(), std::make_pair(1, 0));
        bar->setChoices(specs, {1, 2});
        // With both filters set there is nothing to add, so the "Add filter" chip is gone.
        QTRY_COMPARE(chips(), (QStringList {u"Form: Form 1"_s, u"Sex: Boys"_s}));
    }

    void tablePagesItsRows_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("nextClicks");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("pageText");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<bool>("next");
        // A page holds 25 rows: 25 fill a single page with both buttons off, and one more makes a
        // second page that shows row 26 alone.
        QTest::newRow("25 rows") << 25 << 0 << u"1-25 of 25"_s << u"1 / 1"_s << false << false;
        QTest::newRow("26 rows, page 1") << 26 << 0 << u"1-25 of 26"_s << u"1 / 2"_s << false << true;
        QTest::newRow("26 rows, page 2") << 26 << 1 << u"26-26 of 26"_s << u"2 / 2"_s << true << false;
    }

    void tablePagesItsRows()
    {
        QFETCH(int, rows);
        QFETCH(int, nextClicks);
        QFETCH(QString, range);
        QFETCH(QString, pageText);
        QFETCH(bool, previous);
        QFETCH(bool, next);
        auto host = kit_test::shownWindow(900, 700);
        auto* table = new Table(tableFields(pupils(rows)), host.get());
        table->setGeometry(0, 0, 900, 700);
        table->show();
        for (int i = 0; i < nextClicks; ++i)
            QTest::mouseClick(table->findChild<QToolButton*>(u"tableNext"_s), Qt::LeftButton);
        QCOMPARE(textOf(table, u"tableRange"_s), range);
        QCOMPARE(textOf(table, u"tablePageText"_s), pageText);
        QCOMPARE(table->findChild<QToolButton*>(u"tablePrevious"_s)->isEnabled(), previous);
        QCOMPARE(table->findChild<QToolButton*>(u"tableNext"_s)->isEnabled(), next);
    }

    void tableSearchAndFiltersReturnToTheFirstPage()
    {
        auto host = kit_test::shownWindow(900, 700);
        auto* table = new Table(tableFields(pupils(60)), host.get());
        table->setGeometry(0, 0, 900, 700);
        table->show();
        QTest::mouseClick(table->findChild<QToolButton*>(u"tableNext"_s), Qt::LeftButton);
        QTest::mouseClick(table->findChild<QToolButton*>(u"tableNext"_s), Qt::LeftButton);
        // 60 rows make three pages, so two steps reach the last one; the index counts from 0.
        QCOMPARE(table->pageIndex(), 2);
        // The space in front and the capitals are ignored. Ten names match, which fit on one page,
        // so the table cannot stay on the third.
        QTest::keyClicks(table->searchField(), u" PUPIL 05"_s); // Pupil 050 to 059
        QCOMPARE(table->pageIndex(), 0);
        QCOMPARE(shownNames(*table).size(), 10);
        QCOMPARE(textOf(table, u"tableRange"_s), u"1-10 of 10"_s);
        // A filter that leaves nothing: the controls and "Nothing matches that search."
        table->searchField()->setText(u"Pupil 002"_s);
        // The table has a single filter, so "Add filter" goes straight to its options without
        // asking which filter is meant.
        QTest::mouseClick(table->findChild<Chip*>(u"filterAdd"_s), Qt::LeftButton);
        // Pupil 002 has an even number and is in Form 2, so the search and this filter have no row
        // in common.
        tapRow(host.get(), u"Form 1"_s);
        QTRY_VERIFY(table->findChild<QLabel*>(u"tableNoMatches"_s)->isVisible());
        // The search field stays although no row is left; without it the user could not undo the
        // search.
        QVERIFY(table->searchField()->isVisible());
        QVERIFY(!table->findChild<QWidget*>(u"tableFooter"_s)->isVisible());
        // The same number of rows, fewer matching: the last page that exists.
        table->searchField()->clear();
        // Taking the filter away brings back all 60 rows, so the two steps that follow have a
        // third page to reach.
        QTest::mouseClick(table->findChild<Chip*>(u"filterChip"_s)->deleteButton(), Qt::LeftButton);
        QTest::mouseClick(table->findChild<QToolButton*>(u"tableNext"_s), Qt::LeftButton);
        QTest::mouseClick(table->findChild<QToolButton*>(u"tableNext"_s), Qt::LeftButton);
        Table::Fields fewer = tableFields(pupils(60));
        for (int i = 0; i < 30; ++i)
            fewer.rows[i].form = u"Form 2"_s;
        // New fields do not send the table back to its start. No filter is set, so all 60 rows
        // still match and the third page still exists.
        table->setFields(fewer);
        QCOMPARE(table->pageIndex(), 2);
        // "Pupil 0" matches all 60 names, 001 to 060, so the third page would still exist. The
        // return to the first page therefore comes from the changed search and not from a lack of
        // rows.
        table->searchField()->setText(u"Pupil 0"_s);
        QCOMPARE(table->pageIndex(), 0);
    }

    void headerTapsCycleTheSort()
    {
        auto host = kit_test::shownWindow(900, 700);
        // The marks 10, 9 and 12 tell the two kinds of sorting apart: by value the order is Ana,
        // Bea, Cid, while as text it would be Bea, Cid, Ana.
        QList<Pupil> rows {
            {u"Bea"_s, u"10"_s, u"Form 1"_s}, {u"Ana"_s, u"9"_s, u"Form 2"_s}, {u"Cid"_s, u"12"_s, u"Form 1"_s}};
        auto* table = new Table(tableFields(rows), host.get());
        table->setGeometry(0, 0, 900, 700);
        table->show();
        // Finds the cell by its "column" property, which does not depend on the order of the
        // widgets. QFAIL returns from the lambda only, so the test would run on after marking its
        // failure.
        const auto tapHeader = [table](int column) {
            for (QWidget* cell : table->findChildren<QWidget*>(u"tableHeaderCell"_s)) {
                if (cell->isVisible() && cell->property("column").toInt() == column) {
                    QTest::mouseClick(cell, Qt::LeftButton);
                    return;
                }
            }
            QFAIL("no header cell");
        };
        // Taps on one header go round in three steps: upwards, downwards, then back to the order
        // the rows came in, with no sort column left.
        tapHeader(1);
        QCOMPARE(shownNames(*table), (QStringList {u"Ana"_s, u"Bea"_s, u"Cid"_s}));
        tapHeader(1);
        QCOMPARE(shownNames(*table), (QStringList {u"Cid"_s, u"Bea"_s, u"Ana"_s}));
        tapHeader(1);
        QCOMPARE(shownNames(*table), (QStringList {u"Bea"_s, u"Ana"_s, u"Cid"_s}));
        QCOMPARE(table->sortColumn(), std::optional<int>());
        tapHeader(1);
        // Column 1 was sorted upwards by the tap before. A tap on another header moves the sort
        // there and starts upwards instead of going on with the cycle.
        tapHeader(0);
        QCOMPARE(table->sortColumn(), std::optional<int>(0));
        QVERIFY(table->ascending());
        QCOMPARE(table->rows()[0].name, u"Bea"_s); // the screen's rows keep their order
    }

    void tableLayoutFollowsItsOwnWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("inLayout");
        QTest::addColumn<bool>("cards");
        // The table decides by its own width, and 600 is the first that gives rows and columns.
        QTest::newRow("599: cards") << 599 << false << true;
        QTest::newRow("600: table") << 600 << false << false;
        // Made with its rows before a layout gives it its first size, as a screen does when its rows arrive.
        QTest::newRow("599 in a layout: cards") << 599 << true << true;
        QTest::newRow("1000 in a layout: table") << 1000 << true << false;
    }

    void tableLayoutFollowsItsOwnWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, inLayout);
        QFETCH(bool, cards);
        auto host = kit_test::shownWindow(width, 800);
        auto* table = new Table(tableFields(pupils(5)), host.get());
        if (inLayout) {
            auto* column = new QVBoxLayout(host.get());
            column->setContentsMargins(0, 0, 0, 0);
            column->addWidget(table);
        } else {
            table->setGeometry(0, 0, width, 800);
        }
        table->show();
        // In a layout the table gets its width only after it is shown, so both the width and the
        // form that follows from it are polled.
        QTRY_COMPARE(table->width(), width);
        QTRY_COMPARE(table->isCardLayout(), cards);
        QCOMPARE(table->shownRows().size(), 5);
        auto* rows = table->rowsView();
        // The view may not exist at all among the cards, so a null pointer counts as not visible;
        // the card list and the sort button below are tested the same way.
        QCOMPARE(rows && rows->isVisible(), !cards);
        if (!cards)
            QTRY_COMPARE(rows->model()->rowCount(), 5);
        const QWidget* cardList = table->findChild<QWidget*>(u"tableCards"_s);
        QCOMPARE(cardList && cardList->isVisible(), cards);
        // Cards have no headers to tap, so sorting goes through a button that opens a chooser of
        // columns.
        auto* sortButton = table->findChild<QPushButton*>(u"sortButton"_s);
        QCOMPARE(sortButton && sortButton->isVisible(), cards);
        if (cards) {
            QCOMPARE(sortButton->text(), u"Sort by"_s);
            QTest::mouseClick(sortButton, Qt::LeftButton);
            tapRow(host.get(), u"Mark"_s);
            QTRY_COMPARE(table->sortColumn(), std::optional<int>(1));
            // The button is looked up again on each try, so the check holds whether the table
            // keeps its button or makes a new one after the sort.
            QTRY_COMPARE(table->findChild<QPushButton*>(u"sortButton"_s)->text(), u"Sorted by Mark"_s);
        }
        quillora::testing::keepScreenshot(
            quillora::testing::grabWidget(table), u"kit"_s, cards ? u"table_cards"_s : u"table_wide"_s);
    }

    // A chip the table paints is the size of the kit's chip with the same label.
    void paintedChipsAreTheKitsChips_data()
    {
        QTest::addColumn<QString>("label");
        QTest::newRow("short") << u"Elective"_s;
        QTest::newRow("long") << u"Class master and head of department"_s;
    }
    void paintedChipsAreTheKitsChips()
    {
        QFETCH(QString, label);
        auto host = kit_test::shownWindow(900, 200);
        auto* chip = new Chip({label, {}, {}, {}}, host.get());
        chip->show();
        QTRY_VERIFY(chip->isVisible());
        // The cell is 2000 pixels wide, so even the long label has room and the chip is measured
        // at its full size. Were the painted chip and the widget to drift apart, the sizes would
        // differ here.
        const CellLayout painted = layoutCell(TableCell::withChips({}, {label}), QRect(0, 0, 2000, 100));
        QCOMPARE(painted.chips.size(), 1);
        QCOMPARE(painted.chips.first().pill.size(), chip->sizeHint());
        QVERIFY(!painted.chips.first().cut);
    }

    // A click on a painted check box answers for the box, not the row; a click elsewhere on a row or on a card
    // answers for the row.
    void checkBoxesAndRowsAnswerTheirOwnTaps_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("table") << 900;
        QTest::newRow("cards") << 420;
    }
    void checkBoxesAndRowsAnswerTheirOwnTaps()
    {
        QFETCH(int, width);
        // Both lists are declared before the host window, so they outlive the table whose
        // callbacks hold references to them.
        QStringList tapped;
        QStringList checked;
        Table::Fields fields = tableFields(pupils(3));
        TableColumn<Pupil> check;
        // The box reads its state from the list that onCheck fills, so it is unticked until the
        // first click on it.
        check.look = [&checked](const Pupil& p) { return TableCell::check(checked.contains(p.name), p.name); };
        check.onCheck = [&checked](const Pupil& p) { checked.append(p.name); };
        check.minWidth = 56;
        // Leaves the box out of the cards, which is why the parts listed further down begin with
        // the name.
        check.hideOnCompact = true;
        fields.columns.prepend(check);
        // Adding the check column in front has moved Name from index 0 to 1. As the primary column
        // it gives each card its title.
        fields.columns[1].primary = true;
        fields.onTap = [&tapped](const Pupil& p) { tapped.append(p.name); };
        auto host = kit_test::shownWindow(width, 800);
        auto* table = new Table(std::move(fields), host.get());
        table->setGeometry(0, 0, width, 800);
        table->show();
        if (width < 600) {
            QTRY_VERIFY(table->cardsView() && table->cardsView()->isVisible());
            const QList<TableCardsView::ShownCard> cards = table->cardsView()->shownCards();
            QCOMPARE(cards.size(), 3);
            // The title and, under it, each column shown on narrow windows: its header and its cell.
            QStringList texts;
            for (const TableCardsView::ShownPart& part : cards[1].parts)
                texts << part.text;
            // The title stands without a header, then each column follows as header and text.
            // Pupil 002 has mark 2 and is in Form 2.
            QCOMPARE(texts, (QStringList {u"Pupil 002"_s, u"Mark"_s, u"2"_s, u"Form"_s, u"Form 2"_s}));
            QTest::mouseClick(table->cardsView(), Qt::LeftButton, {}, cards[1].rect.center());
            QCOMPARE(tapped, QStringList {u"Pupil 002"_s});
            QVERIFY(checked.isEmpty());
            return;
        }
        QTRY_VERIFY(table->rowsView() && table->rowsView()->isVisible());
        QPoint box;
        QPoint name;
        // The cells are painted and are no widgets, so the places to click come from the view's
        // own record of what it drew. Row 1 is Pupil 002; column 0 is the box and column 1 the
        // name.
        for (const TableRowsView::ShownCell& cell : table->rowsView()->shownCells()) {
            if (cell.row == 1 && cell.column == 0) {
                QCOMPARE(cell.checked, std::optional(false));
                box = cell.painted->check.center();
            }
            if (cell.row == 1 && cell.column == 1)
                name = cell.rect.center();
        }
        // The rectangles are those of the viewport, which is also where a scrolling view gets its
        // mouse events, so the click goes there and not to the view.
        QTest::mouseClick(table->rowsView()->viewport(), Qt::LeftButton, {}, box);
        QCOMPARE(checked, QStringList {u"Pupil 002"_s});
        // The row must not answer as well, or ticking a box would also open the pupil.
        QVERIFY(tapped.isEmpty());
        QTest::mouseClick(table->rowsView()->viewport(), Qt::LeftButton, {}, name);
        QCOMPARE(tapped, QStringList {u"Pupil 002"_s});
    }

    void columnWidthsFillTheTable()
    {
        // The minimum widths add up to 390, which leaves 610 of 1000 for 5 flex parts, 122 each:
        // 140 + 3 × 122 = 506, 140 + 122 = 262 and 110 + 122 = 232.
        QCOMPARE(quillora::widgets::table::columnWidths({{140, 3}, {140, 1}, {110, 1}}, 1000),
            (QList<double> {506, 262, 232}));
        // Six columns of 140 need 840, more than the 700 there are. They keep their minimum and do
        // not shrink, so the columns end up wider than the table.
        QCOMPARE(quillora::widgets::table::columnWidths(QList<std::pair<double, int>>(6, {140, 1}), 700),
            QList<double>(6, 140));
        auto host = kit_test::shownWindow(1000, 800);
        auto* table = new Table(tableFields(pupils(5)), host.get());
        table->setGeometry(0, 0, 1000, 800);
        table->show();
        // The live table must come to the same widths, which also shows that a column without
        // settings has a minimum of 140 and a flex of 1.
        QTRY_COMPARE(table->columnWidths(), (QList<double> {506, 262, 232}));
        QList<int> headerWidths;
        // A header cell is 24 pixels narrower than its column, for example 482 in a column of 506,
        // so the difference is added back before comparing.
        for (QWidget* cell : table->findChildren<QWidget*>(u"tableHeaderCell"_s))
            headerWidths.append(cell->width() + 24);
        QCOMPARE(headerWidths, (QList<int> {506, 262, 232}));
        // Every header is drawn in its cell, the number's too (its label once got no room at all).
        for (auto* header : table->findChildren<quillora::widgets::OneLineLabel*>(u"tableHeaderText"_s))
            QVERIFY2(header->width() >= header->sizeHint().width(), qPrintable(header->text()));
    }

    void aOneLineLabelAtItsOwnWidthShowsItsWholeText()
    {
        auto host = kit_test::shownWindow(600, 200);
        for (const QString& text : {u"Form 1 A"_s, u"Form 2 A"_s, u"Form 3 B"_s, u"Form 3 C"_s, u"Form 4 B"_s,
                 u"Form 5 A"_s, u"Coefficient"_s, u"Lyc\u00e9e Bilingue"_s}) {
            quillora::widgets::OneLineLabel label(quillora::widgets::OneLineLabel::Overflow::elide, host.get());
            label.setText(text);
            // elidedText gives the text back unchanged only if it fits. A size hint too small by a
            // fraction of a pixel, say from rounding down, would put an ellipsis here.
            QCOMPARE(QFontMetrics(label.font()).elidedText(text, Qt::ElideRight, label.sizeHint().width()), text);
        }
    }

    // A table without rows is another case than a search without matches: there is nothing to
    // search or page through, so the search field goes away along with the footer and only the
    // placeholder is left.
    void emptyTableShowsOnlyItsPlaceholder()
    {
        auto host = kit_test::shownWindow(900, 600);
        auto* table = new Table(tableFields({}), host.get());
        table->setGeometry(0, 0, 900, 600);
        table->show();
        QVERIFY(table->findChild<QLabel*>(u"tableEmpty"_s)->isVisible());
        QCOMPARE(table->findChild<QLabel*>(u"tableEmpty"_s)->text(), u"Nothing to show."_s);
        QVERIFY(!table->searchField()->isVisible());
        QVERIFY(!table->findChild<QWidget*>(u"tableFooter"_s)->isVisible());
    }
};

QTEST_MAIN(TestKitLists)
#include "test_kit_lists.moc"
