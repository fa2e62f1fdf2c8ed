// The on-screen card page: its page box, what it draws differently from paper, and the editor's drops on it.
#include "core/print/pdf_theme.h"
#include "core/session/backend_client.h"
#include "core/session/backend_client_provider.h"
#include "core/session/session_store.h"
#include "core/state/provider_scope.h"
#include "features/reportcards/data/pdf/card_blocks.h"
#include "features/reportcards/data/pdf/card_render.h"
#include "features/reportcards/data/pdf/page_decoration.h"
#include "features/reportcards/domain/canvas_rules.h"
#include "features/reportcards/presentation/canvas/canvas_block_view.h"
#include "features/reportcards/presentation/canvas/canvas_page.h"
#include "features/reportcards/presentation/template_card_preview.h"
#include "l10n/catalogues.h"
#include "quillora_domain/report_template/builtin_templates.h"
#include "recorded_drawing.h"
#include "report_class_fixture.h"
#include "support/local_database_fixture.h"

#include <QBuffer>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::reportcards;
using quillora::reportcards::testing::Drawing;
using Column = tpl::ResultColumn;

namespace {

// The empty free text rows keep a reference to one of these and draw after their data function has
// returned, so the catalogues must outlive it.
const l10n::AppLocalizationsEn english;
const l10n::AppLocalizationsFr french;

// Builds a shared block of type B with the default style, and with B's default settings unless
// some are given. Cases that need a style of their own build the block directly instead.
template <typename B> tpl::BlockPtr made(typename B::SettingsType settings = {})
{
    return std::make_shared<const B>(std::move(settings), tpl::BlockStyle {});
}

// One subject line with two marks, its average, its coefficient and weighted average.
ReportSubjectLine line(const QString& subject, double coefficient, std::optional<QString> group = std::nullopt)
{
    ReportSubjectLine line;
    line.offeringId = subject;
    line.subjectName = subject;
    line.coefficient = coefficient;
    line.marks = {SubjectMark {false, 12, {}}, SubjectMark {false, 14, {}}};
    // Set by hand to the mean of the two marks, (12 + 14) / 2. Nothing here works it out, so a
    // change to the marks means a change here.
    line.average = 13;
    // With a coefficient of 1.5 this is 13 * 1.5 = 19.5.
    line.weighted = 13 * coefficient;
    line.rank = 1;
    line.groupName = std::move(group);
    line.passed = true;
    return line;
}

// Encodes a plain picture as real PNG bytes. A case can pass them whole, or cut them to the first
// 8, which are only the PNG signature: data is there, but no picture.
QByteArray png(int width = 40, int height = 20)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    // The buffer writes straight into bytes, so nothing has to be copied out of it after the save.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Gives the render its own shared copies of the card and the layout, so a case may go on changing
// its card afterwards. The render draws as on paper until a case calls onScreen on it and uses the
// render that call returns.
pdf::CardRender renderOf(
    const ReportCardDocument& card, tpl::ReportTemplate layout = {}, const l10n::AppLocalizations& catalogue = english)
{
    return pdf::CardRender(std::make_shared<const ReportCardDocument>(card),
        std::make_shared<const tpl::ReportTemplate>(std::move(layout)), pdf::ownCatalogue(catalogue));
}

// Takes everything but the blocks from the blank built-in template. An empty list is allowed and
// leaves a page without blocks.
tpl::ReportTemplate withBlocks(std::vector<tpl::BlockPtr> blocks)
{
    tpl::ReportTemplate layout = tpl::BuiltinTemplates::blank();
    layout.blocks = std::move(blocks);
    return layout;
}

// What a case draws, on screen or on paper.
using Drawn = std::function<Drawing(bool screen)>;

} // namespace

class TestCardCanvas : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The assets folder is named before the theme is first asked for, and both happen once,
        // before any case draws.
        print::setPdfAssetsFolder(QStringLiteral(QUILLORA_TEST_ASSETS));
        (void)print::pdfThemeNow();
    }

    void anEmptyTemplateIsOnePageWithOneDropZoneAndTheFooter()
    {
        // Collects the gap number each time the page asks for a drop zone. One entry of 0
        // therefore proves both that there is a single zone and that it stands before the first
        // block.
        QList<int> gaps;
        CanvasSetup setup {tpl::BuiltinTemplates::blank(), ReportCardDocument::sample(8)};
        setup.dropZone = [&gaps](int gap) {
            gaps.append(gap);
            return new QWidget;
        };
        CanvasPage page(setup, english);
        QCOMPARE(gaps, QList<int> {0});
        // With no content to push it taller the page is 842 high at a width of 595. The next case
        // asks for more than 900 before it counts the page as grown.
        QCOMPARE(page.unitsHighAt(595), 842.0);
        QCOMPARE(page.heightForWidth(595), 842);
        QVERIFY(page.findChild<QWidget*>(u"canvas_footer"_s));
    }

    void tallerContentGrowsThePageAndItsDecoration()
    {
        tpl::ReportTemplate layout = withBlocks({});
        // Eighty blocks that average 900 / 80 = 11.25 units each already reach the height asked
        // for below, before any margin or footer is counted.
        for (int i = 0; i < 80; ++i) {
            tpl::FreeTextSettings text;
            text.text = {u"A line of text that takes its room on the page"_s, {}};
            text.small = false;
            layout.blocks.push_back(made<tpl::FreeTextBlock>(text));
        }
        layout.style.pattern = tpl::PagePattern::lines;
        CanvasPage page({layout, ReportCardDocument::sample(8)}, english);
        const double high = page.unitsHighAt(595);
        QVERIFY2(high > 900, qPrintable(QString::number(high)));

        // The pattern counts from the top and runs to the foot of the taller page; the ornate border's
        // diamonds reach its foot too.
        const Drawing paper = reportcards::testing::recordPainter(
            [&](QPainter& painter) {
                // The height measured from the page is handed to both painters as the paper size.
                // The counts below are worked out from that same number, so they hold whatever
                // height the text comes to.
                pdf::paintPaper(painter, {595, high}, layout.style, pdf::PatternOrigin::top);
                pdf::paintBorder(painter, {595, high}, tpl::PageBorder::ornate, Qt::darkBlue, pdf::PatternOrigin::top);
            },
            {595, high});
        // One horizontal line every 14 from the top while above the foot; the diamond chains along all four sides.
        int lines = 0;
        // The foot itself is left out. A page 900 high would have lines at 14, 28 and so on to
        // 896, which makes 64; one 896 high would have 63.
        for (double y = 14; y < high; y += 14)
            ++lines;
        int diamonds = 0;
        // Top and bottom chains together: from 14 to 581 in steps of 9 there are 64 places, so
        // this adds 128.
        for (double x = 14; x <= 595 - 14; x += 9)
            diamonds += 2;
        // The side chains start one step further in, at 14 + 9 = 23, and stop 23 short of the
        // foot, so the corner diamonds counted above are not counted twice.
        for (double y = 23; y <= high - 23; y += 9)
            diamonds += 2;
        // A count is met when one recorded path has that many subpaths. The pattern must therefore
        // be drawn as a single path, and so must the diamonds of all four sides; splitting either
        // into several paths breaks the match.
        QList<int> subpaths;
        for (const Drawing::Path& path : paper.paths)
            subpaths.append(path.subpaths);
        QVERIFY2(subpaths.contains(lines), qPrintable(QString::number(lines)));
        QVERIFY2(subpaths.contains(diamonds), qPrintable(QString::number(diamonds)));
        const QImage picture = page.picture(595);
        QCOMPARE(picture.height(), page.heightForWidth(595));
    }

    // Each row holds a function that draws the same part of a card for screen or paper, and the
    // text expected in each drawing. An empty screen text means only that the paper's text must be
    // missing on screen.
    void theCanvasDiffersFromPaperWhereItSays_data()
    {
        QTest::addColumn<Drawn>("drawn");
        QTest::addColumn<QString>("onScreen");
        QTest::addColumn<QString>("onPaper");

        // The card and settings are captured by value because the rows are drawn after this
        // function has returned.
        const auto table = [](ReportCardDocument card, tpl::ResultsTableSettings settings = {}) -> Drawn {
            return [card, settings](bool screen) {
                pdf::CardRender render = renderOf(card);
                if (screen)
                    render = render.onScreen(false);
                // The block is a temporary that lives until the whole statement is done, the
                // recording included. Keep it in a variable if this is ever split into steps.
                return reportcards::testing::record(
                    render.resultsTable(*made<tpl::ResultsTableBlock>(settings)->as<tpl::ResultsTableBlock>()), 539);
            };
        };
        ReportCardDocument one = ReportCardDocument::sample(8);
        one.lines = {line(u"Mathematics"_s, 1.5)};
        // The screen shows the coefficient as a whole number, 1.5 as 2, where paper keeps the
        // fraction.
        QTest::newRow("coefficient 1.5") << table(one) << u"2"_s << u"1.5"_s;

        ReportCardDocument grouped = ReportCardDocument::sample(8);
        grouped.lines = {line(u"Physics"_s, 1.5, u"Sciences"_s), line(u"Chemistry"_s, 1, u"Sciences"_s)};
        tpl::ResultsTableSettings subtotals;
        subtotals.groupBy = tpl::GroupBy::department;
        // The sum 1.5 + 1 = 2.5 reads 3 on screen. That fits rounding the sum up as well as adding
        // the rounded 2 and 1, so the row holds for either way of working; rounding halves to the
        // even number would give 2 and fail.
        QTest::newRow("group subtotal 1.5 + 1") << table(grouped, subtotals) << u"3"_s << u"2.5"_s;

        ReportCardDocument absent = ReportCardDocument::sample(8);
        absent.lines = {line(u"History"_s, 2)};
        absent.lines[0].marks[0] = SubjectMark {true, std::nullopt, {}};
        // The screen must not say ABS; what stands there instead is left open by the empty text.
        QTest::newRow("absent mark") << table(absent) << QString() << u"ABS"_s;

        ReportCardDocument tied = ReportCardDocument::sample(8);
        tied.placement.rank = 5;
        tied.placement.tied = true;
        tied.placement.classSize = 30;
        // Paper marks a shared place with an equals sign after the rank, and the screen shows the
        // bare rank.
        QTest::newRow("tied rank") << Drawn([tied](bool screen) {
            pdf::CardRender render = renderOf(tied);
            if (screen)
                render = render.onScreen(false);
            return reportcards::testing::record(
                render.resultStrip(*made<tpl::ResultStripBlock>()->as<tpl::ResultStripBlock>()), 539);
        }) << u"5 of 30"_s << u"5= of 30"_s;

        QTest::newRow("footer of a longer card") << Drawn([](bool screen) {
            pdf::CardRender render = renderOf(ReportCardDocument::sample(8));
            // The printed card has two pages here; the canvas is always one.
            return reportcards::testing::record(
                screen ? render.onScreen(false).footer({1, 1}) : render.footer({1, 2}), 539);
        }) << u"1 / 1"_s << u"1 / 2"_s;
    }

    void theCanvasDiffersFromPaperWhereItSays()
    {
        QFETCH(Drawn, drawn);
        QFETCH(QString, onScreen);
        QFETCH(QString, onPaper);
        const Drawing screen = drawn(true);
        const Drawing paper = drawn(false);
        // The paper's text must be found on paper before its absence on screen means anything; a
        // misspelt text would otherwise pass the second check.
        QVERIFY2(!paper.find(onPaper).isEmpty(), qPrintable(paper.allText()));
        QVERIFY2(screen.find(onPaper).isEmpty(), qPrintable(screen.allText()));
        if (!onScreen.isEmpty())
            QVERIFY2(!screen.find(onScreen).isEmpty(), qPrintable(screen.allText()));
    }

    // Here a row names only the screen's text, which must appear on screen and be missing on
    // paper.
    void theCanvasShowsWhatPaperLeavesOut_data()
    {
        QTest::addColumn<Drawn>("drawn");
        QTest::addColumn<QString>("onScreen");

        ReportCardDocument noYear = ReportCardDocument::sample(8);
        noYear.term.yearLabel.clear();
        QTest::newRow("year line without a year label") << Drawn([noYear](bool screen) {
            pdf::CardRender render = renderOf(noYear, withBlocks({}));
            if (screen)
                render = render.onScreen(false);
            return reportcards::testing::record(render.title(*made<tpl::TitleBlock>()->as<tpl::TitleBlock>()), 539);
        }) << u"School year"_s;

        // The sample holds no signatures: the principal's and vice-principal's boxes say what prints there.
        const auto unsigned_ = [](std::vector<tpl::Signer> who) {
            // The signers are captured by value, since this function's list is gone when the row
            // is drawn.
            return Drawn([who](bool screen) {
                pdf::CardRender render = renderOf(ReportCardDocument::sample(8));
                if (screen)
                    render = render.onScreen(true);
                tpl::SignaturesSettings settings;
                settings.who = who;
                settings.stamp = false;
                return reportcards::testing::record(
                    render.signatures(*made<tpl::SignaturesBlock>(settings)->as<tpl::SignaturesBlock>()), 539);
            });
        };
        // An empty free text holds its place on screen in the interface language; paper prints nothing.
        const auto emptyText = [](const l10n::AppLocalizations& catalogue) {
            return Drawn([&catalogue](bool screen) {
                pdf::CardRender render = renderOf(ReportCardDocument::sample(8), withBlocks({}), catalogue);
                // The argument of onScreen says whether the card is being edited. It is true here
                // and for the signature boxes, and false for the year line.
                if (screen)
                    render = render.onScreen(true);
                return reportcards::testing::record(render.content(*made<tpl::FreeTextBlock>()), 539);
            });
        };
        QTest::newRow("empty free text, English") << emptyText(english) << u"Text"_s;
        // This row proves that the language is followed. Texte does not occur in the English word,
        // while Text is also part of the French one and would be found in either.
        QTest::newRow("empty free text, French") << emptyText(french) << u"Texte"_s;

        QTest::newRow("unsigned principal") << unsigned_({tpl::Signer::parent, tpl::Signer::principal})
                                            << u"Signature, stamp, name and date print here"_s;
        QTest::newRow("unsigned vice-principal")
            << unsigned_({tpl::Signer::vicePrincipal}) << u"Signature, stamp, name and date print here"_s;
    }

    void theCanvasShowsWhatPaperLeavesOut()
    {
        QFETCH(Drawn, drawn);
        QFETCH(QString, onScreen);
        const Drawing screen = drawn(true);
        const Drawing paper = drawn(false);
        // Looks through all the text of the drawing, not for one piece of text, so the words may
        // be part of something longer.
        QVERIFY2(screen.allText().contains(onScreen), qPrintable(screen.allText()));
        QVERIFY2(!paper.allText().contains(onScreen), qPrintable(paper.allText()));
    }

    // A group heading of the results table is, on screen, a band across the table under a 0.6 grey line that no
    // column line crosses; on paper it is a row whose column lines run through it.
    void aGroupHeadingIsABandAcrossTheTableOnScreen()
    {
        ReportCardDocument grouped = ReportCardDocument::sample(8);
        // Two groups with one line each, so the table has two headings to look at, one of them
        // between rows of the table.
        grouped.lines = {line(u"Physics"_s, 2, u"Sciences"_s), line(u"History"_s, 1, u"Arts"_s)};
        tpl::ResultsTableSettings settings;
        settings.groupBy = tpl::GroupBy::department;
        settings.groupStyle = tpl::GroupStyle::heading;
        const auto drawn = [&](bool screen) {
            pdf::CardRender render = renderOf(grouped);
            if (screen)
                render = render.onScreen(false);
            return reportcards::testing::record(
                render.resultsTable(*made<tpl::ResultsTableBlock>(settings)->as<tpl::ResultsTableBlock>()), 539);
        };
        const QColor columnGrey(0x42, 0x42, 0x42);
        // Counts the column lines that pass through height y: vertical, in the column grey, and
        // with one end above y and the other below. The comparison is strict, so a line that only
        // starts or ends at y does not count.
        const auto crossing = [&](const Drawing& drawing, double y) {
            int lines = 0;
            for (const Drawing::Line& drawnLine : drawing.lines) {
                const QLineF& l = drawnLine.line;
                if (drawnLine.colour == columnGrey && qFuzzyCompare(l.x1(), l.x2()) && std::min(l.y1(), l.y2()) < y
                    && std::max(l.y1(), l.y2()) > y)
                    ++lines;
            }
            return lines;
        };
        for (const bool screen : {true, false}) {
            const Drawing drawing = drawn(screen);
            // The groups are given as Sciences and Arts; the table draws their names in capitals.
            for (const QString& group : {u"SCIENCES"_s, u"ARTS"_s}) {
                const Drawing::Text heading = drawing.first(group);
                QVERIFY2(!heading.text.isEmpty(), qPrintable(drawing.allText()));
                // Heights grow downwards, so this is 2.7 units above the baseline, amid the
                // letters. A heading with its baseline at 100 is tested at 97.3, well inside its
                // row and not on the edge where column lines may end.
                const double middle = heading.baseline.y() - 0.3 * 9;
                if (!screen) {
                    // The paper pass also shows that crossing does find column lines, which gives
                    // the zero on screen its meaning.
                    QVERIFY2(crossing(drawing, middle) > 0, qPrintable(group));
                    continue;
                }
                QCOMPARE(crossing(drawing, middle), 0);
                // The grey line along the band's top, just above the name, across the table.
                const auto top = std::find_if(drawing.fills.cbegin(), drawing.fills.cend(), [&](const auto& fill) {
                    // The line is recorded as a thin filled rectangle, not as a line. It must lie
                    // above the baseline and start less than 18 units over it, so that a line
                    // belonging to a row higher up is not taken for this heading's own.
                    return fill.colour == QColor(0x61, 0x61, 0x61) && std::abs(fill.rect.height() - 0.6) < 0.05
                        && fill.rect.bottom() < heading.baseline.y() && heading.baseline.y() - fill.rect.top() < 2 * 9;
                });
                QVERIFY2(top != drawing.fills.cend(), qPrintable(group));
                // The full block width of 539, give or take one unit, so the line does not stop at
                // a column.
                QVERIFY(std::abs(top->rect.width() - 539) < 1);
            }
        }
    }

    void unsignedBoxesOnScreen()
    {
        // Parent and class master boxes stay blank; the hint stands at the foot of the principal's box, and the
        // stamp note of the last box under it.
        pdf::CardRender render = renderOf(ReportCardDocument::sample(8)).onScreen(true);
        const Drawing drawn = reportcards::testing::record(
            render.signatures(*made<tpl::SignaturesBlock>()->as<tpl::SignaturesBlock>()), 539);
        const QList<Drawing::Text> hints = drawn.find(u"Signature, stamp, name and date print here"_s);
        // Exactly one, though several boxes are unsigned: the parent and the class master get no
        // hint.
        QCOMPARE(hints.size(), 1);
        const Drawing::Text stamp = drawn.first(u"Signature and stamp"_s);
        QVERIFY2(!stamp.text.isEmpty(), qPrintable(drawn.allText()));
        QVERIFY(stamp.baseline.y() > hints[0].baseline.y());
        const Drawing::Text heading = drawn.first(u"Principal"_s);
        // More than five times the text size, 45 units, below the heading. A hint set right under
        // the heading would fail this.
        QVERIFY(hints[0].baseline.y() - heading.baseline.y() > 5 * 9);
        QCOMPARE(hints[0].colour, QColor(0x9E, 0x9E, 0x9E));
        // The plain text size is 9, so the hint is 6.3.
        QCOMPARE(hints[0].size, 0.7 * 9);
        // The hint is centred in the third box, like the heading above it.
        QVERIFY(
            std::abs((hints[0].baseline.x() + hints[0].width / 2) - (heading.baseline.x() + heading.width / 2)) < 1);
    }

    void aTitleNarrowerThanItsBlockIsCentredOnScreen()
    {
        tpl::BlockStyle left;
        left.textAlign = tpl::TextAlignChoice::left;
        const auto block = std::make_shared<const tpl::TitleBlock>(tpl::TitleSettings {}, left);
        // The block's style is applied to the render as well as held by the block. The screen
        // drawing below is made from this same styled render, so the two differ only in being on
        // screen.
        pdf::CardRender paper = renderOf(ReportCardDocument::sample(8), withBlocks({block})).styled(left);
        // Built from the sample's own term name, so the expected title follows the sample if its
        // term changes.
        const QString title = u"REPORT CARD "_s + ReportCardDocument::sample(8).term.name.toUpper();
        const Drawing::Text printed = reportcards::testing::record(paper.title(*block), 539).first(title);
        QVERIFY(!printed.text.isEmpty());
        // On paper the left alignment is obeyed and the title starts at the block's edge.
        QCOMPARE(printed.baseline.x(), 0.0);
        const Drawing::Text shown = reportcards::testing::record(paper.onScreen(false).title(*block), 539).first(title);
        // The middle of the title must fall on 269.5, half the block's width. A title 200 wide
        // would start at 169.5, although the block asks for left alignment.
        QVERIFY(std::abs(shown.baseline.x() + shown.width / 2 - 539 / 2.0) < 1);
    }

    void aRemarkKeepsThePageTextStyleOnScreen()
    {
        // Size, weight and colour all differ from the plain text, so each of them can be checked
        // on its own below.
        tpl::BlockStyle loud;
        loud.textScale = 1.5;
        loud.bold = true;
        loud.textColor = u"#C62828"_s;
        const auto block = std::make_shared<const tpl::RemarksBlock>(tpl::RemarksSettings {}, loud);
        // Kept without the block's style; each drawing below applies it, on screen after the
        // change to screen.
        const pdf::CardRender page = renderOf(ReportCardDocument::sample(8), withBlocks({block}));
        const QString remark = ReportCardDocument::sample(8).decision.classMasterRemark.value();
        const Drawing::Text printed
            = reportcards::testing::record(page.styled(loud).remarks(*block->as<tpl::RemarksBlock>()), 539)
                  .first(remark);
        // The scale of 1.5 makes the plain 9 into 13.5 on paper.
        QCOMPARE(printed.size, 1.5 * 9);
        QVERIFY(printed.bold);
        QCOMPARE(printed.colour, QColor(0xC6, 0x28, 0x28));
        const Drawing screen = reportcards::testing::record(
            page.onScreen(false).styled(loud).remarks(*block->as<tpl::RemarksBlock>()), 539);
        const Drawing::Text shown = screen.first(remark);
        // On screen the scale, the bold and the colour are all dropped for the remark itself.
        QCOMPARE(shown.size, 9.0);
        QVERIFY(!shown.bold);
        QCOMPARE(shown.colour, QColor(Qt::black));
        // The heading still follows the block's style.
        const Drawing::Text heading = screen.first(u"Class master's remark"_s);
        QVERIFY(heading.bold);
        // The heading is 0.85 of the scaled text: 0.85 * 13.5 = 11.475.
        QCOMPARE(heading.size, 0.85 * 1.5 * 9);
        QCOMPARE(heading.colour, QColor(0xC6, 0x28, 0x28));
    }

    void theHeaderSharesTheWidthByWeights()
    {
        const QList<canvas::HeaderCell> cells = canvas::headerCells(tpl::ResultsTableSettings {}.columns, 2, 0);
        QList<int> weights;
        for (const canvas::HeaderCell& cell : cells)
            weights.append(cell.weight);
        // In the default order of the columns: subject, sequences, average, coefficient, weighted,
        // rank. They add up to 90, so in a table 539 wide the subject gets 539 * 30 / 90, about
        // 180. The drop case further down aims by these shares.
        QCOMPARE(weights, (QList<int> {30, 18, 12, 9, 12, 9}));
    }

    void aDroppedColumnLandsBeforeItsTarget_data()
    {
        QTest::addColumn<Column>("dragged");
        QTest::addColumn<Column>("target");
        QTest::addColumn<std::optional<std::vector<Column>>>("expected");
        using V = std::vector<Column>;
        QTest::newRow("rank on subject") << Column::rank << Column::subject
                                         << std::optional(V {Column::rank, Column::subject, Column::sequences,
                                                Column::average, Column::coefficient, Column::weighted});
        // Before the target also holds for the last cell: subject ends up fifth, with rank still
        // last.
        QTest::newRow("subject on rank") << Column::subject << Column::rank
                                         << std::optional(V {Column::sequences, Column::average, Column::coefficient,
                                                Column::weighted, Column::subject, Column::rank});
        // No list at all, rather than the same list again, tells the caller that nothing changed.
        QTest::newRow("on its own cell") << Column::rank << Column::rank << std::optional<V>();
    }

    void aDroppedColumnLandsBeforeItsTarget()
    {
        QFETCH(Column, dragged);
        QFETCH(Column, target);
        QFETCH(std::optional<std::vector<Column>>, expected);
        QCOMPARE(canvas::movedColumn(tpl::ResultsTableSettings {}.columns, dragged, target), expected);
    }

    // The drops reach the editor through the selected block's view, in the block's own coordinates.
    void dropsOnTheSelectedBlockReportTheChange()
    {
        tpl::StudentDetailsSettings student;
        student.photo = tpl::PhotoPlacement::right;
        // The table is block 0 and the pupil's details block 1; selected below uses these numbers.
        CanvasSetup setup {withBlocks({made<tpl::ResultsTableBlock>(), made<tpl::StudentDetailsBlock>(student)}),
            ReportCardDocument::sample(8)};
        std::optional<std::vector<Column>> columns;
        tpl::BlockPtr changed;
        // Both callbacks write to locals of this case, which are empty until a drop reports
        // something. The same setup serves both pages, with only the selected block changed.
        setup.onColumnsChanged = [&](int, std::vector<Column> next) { columns = std::move(next); };
        setup.onBlockChanged = [&](int, tpl::BlockPtr next) { changed = std::move(next); };
        const auto dropOn = [](QWidget* view, const char* type, QByteArray data, QPointF at) {
            // The events only point at this data, so it has to live until both have been sent.
            QMimeData mime;
            mime.setData(QString::fromLatin1(type), data);
            // As the toolkit delivers a drop: to the widget that took the drag when it entered.
            QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view, &enter);
            QDropEvent drop(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view, &drop);
        };

        setup.selected = 1;
        CanvasPage photoPage(setup, english);
        photoPage.resize(595, photoPage.heightForWidth(595));
        photoPage.show();
        // The drop points are fractions of the view's width, so the page is given its size and
        // shown before the view is measured.
        QVERIFY(QTest::qWaitForWindowExposed(&photoPage));
        auto* details = photoPage.findChild<canvas::StudentView*>();
        QVERIFY(details);
        // Three quarters across is the right half, where the photo already is, so no change may be
        // reported. The drop at one quarter then moves it to the left.
        dropOn(details, canvas::photoMime, "photo", {details->width() * 0.75, 10.0});
        QVERIFY(!changed);
        dropOn(details, canvas::photoMime, "photo", {details->width() * 0.25, 10.0});
        QVERIFY2(changed, qPrintable(QString::number(details->width())));
        QCOMPARE(changed->as<tpl::StudentDetailsBlock>()->settings().photo, tpl::PhotoPlacement::left);

        setup.selected = 0;
        CanvasPage tablePage(setup, english);
        tablePage.resize(595, tablePage.heightForWidth(595));
        tablePage.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tablePage));
        auto* table = tablePage.findChild<canvas::TableView*>();
        QVERIFY(table);
        // Only the selected block has its own view on the page, so the details view is absent now
        // that the table is selected.
        QVERIFY(!tablePage.findChild<canvas::StudentView*>());
        // The subject heading is the first cell, 30 of the 90 shares; rank the last.
        const QPointF onSubject(table->width() * 0.1, 4);
        dropOn(table, canvas::columnMime, "rank", onSubject);
        QVERIFY(columns);
        QCOMPARE(columns->front(), Column::rank);
        // Emptied so that the next check sees what the second drop reports, not what the first one
        // left behind.
        columns.reset();
        dropOn(table, canvas::columnMime, "subject", onSubject);
        QVERIFY(!columns);
    }

    void placeholdersShowOnlyWhileEditing_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("badge");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("placeholder");
        QTest::addColumn<bool>("picture");
        QTest::newRow("no badge, editing") << std::optional<QByteArray>() << true << true << false;
        QTest::newRow("no badge, read-only") << std::optional<QByteArray>() << false << false << false;
        // Cut to 8 bytes the badge is present but holds no picture, so these rows must come out
        // like those without a badge.
        QTest::newRow("8 bytes, editing") << std::optional(png().left(8)) << true << true << false;
        QTest::newRow("8 bytes, read-only") << std::optional(png().left(8)) << false << false << false;
        QTest::newRow("a badge, read-only") << std::optional(png()) << false << false << true;
    }

    void placeholdersShowOnlyWhileEditing()
    {
        QFETCH(std::optional<QByteArray>, badge);
        QFETCH(bool, editing);
        QFETCH(bool, placeholder);
        QFETCH(bool, picture);
        ReportCardDocument card = ReportCardDocument::sample(8);
        card.images.badge = badge;
        // Taken away in every row, so the outline in the photo box depends on editing alone, even
        // where the badge is a real picture.
        card.student.photo = std::nullopt;
        const pdf::CardRender render = renderOf(card).onScreen(editing);
        const Drawing letterhead = reportcards::testing::record(
            render.letterhead(*made<tpl::LetterheadBlock>()->as<tpl::LetterheadBlock>()), 539);
        const Drawing student = reportcards::testing::record(
            render.studentDetails(*made<tpl::StudentDetailsBlock>()->as<tpl::StudentDetailsBlock>()), 539);
        // True if some path is outlined, not filled, in exactly this colour. The placeholders are
        // told from the rest of the drawing by colour only.
        const auto stroked = [](const Drawing& drawing, const QColor& colour) {
            return std::any_of(drawing.paths.cbegin(), drawing.paths.cend(),
                [&](const Drawing::Path& path) { return !path.filled && path.colour == colour; });
        };
        QCOMPARE(stroked(letterhead, render.accent()), placeholder); // the crest and its shield
        QCOMPARE(stroked(student, pdf::greyBDBDBD), editing); // the person in the empty photo box
        QCOMPARE(!letterhead.pictures.isEmpty(), picture);
        // Eight bytes or fewer do not count as a picture, and neither does a missing badge.
        QCOMPARE(canvas::holdsPicture(badge), badge && badge->size() > 8);
    }

    // The preview of a pupil of the seeded class shows the card; a pupil without a class shows nothing, no error.
    void thePreviewShowsThePupilsCardOrNothing_data()
    {
        QTest::addColumn<QString>("studentId");
        QTest::addColumn<bool>("card");
        QTest::newRow("in a class") << u"p00"_s << true;
        QTest::newRow("without a class") << u"lone"_s << false;
        QTest::newRow("unknown") << u"nobody"_s << false;
    }

    void thePreviewShowsThePupilsCardOrNothing()
    {
        QFETCH(QString, studentId);
        QFETCH(bool, card);
        // Keeps the standard folders in Qt's test location, apart from the user's own files.
        QStandardPaths::setTestModeEnabled(true);
        // Each row has a new database, so class cards kept from the row before must not be used
        // again.
        clearClassCardsCache();
        quillora::testing::LocalDatabaseFixture db;
        reportcards::testing::ReportClassFixture::seed(db, 3);
        // Only a student row is added, with nothing that places the pupil in a class.
        db.execute(
            u"INSERT INTO student (id, school_id, first_name, last_name) VALUES ('lone', 's1', 'Lone', 'Pupil')"_s);
        // No server answers: the school's badge is simply left out.
        const auto offline = std::make_shared<session::BackendClient>(
            session::BackendConfig {QUrl(u"http://127.0.0.1:9"_s), u"public-key"_s},
            std::make_shared<session::InMemorySessionStore>(), session::AuthOptions {.autoRefreshToken = false});
        // The offline client takes the provider's place, and the scope is attached to the window
        // before the preview is made inside it.
        state::ProviderScope scope({session::backendClientProvider.overrideWithValue(offline)});
        // Declared after the database and the scope, so it is destroyed before them and takes the
        // preview, its child, along while both still exist.
        QWidget window;
        scope.attach(&window);
        auto* preview = new TemplateCardPreview(
            {l10n::DocumentLanguage::en, tpl::ReportPeriod::term, u"s1"_s, std::nullopt, studentId, u"t1"_s}, &window);
        window.resize(700, 900);
        // Runs the event loop until loading is over. Without the wait, the check for an error
        // label could pass merely because no answer had come yet.
        QTRY_VERIFY(!preview->findChild<QWidget*>(u"template_card_preview_loading"_s));
        QVERIFY(!preview->findChild<QLabel*>(u"template_card_preview_error"_s));
        QCOMPARE(preview->page() != nullptr, card);
        // With no card the preview asks for no height, so it takes up no room in a layout.
        if (!card)
            QCOMPARE(preview->sizeHint().height(), 0);
    }
};

// The cases make widgets and show windows, so they need a full application object, not the one
// without a user interface.
QTEST_MAIN(TestCardCanvas)
#include "test_card_canvas.moc"
