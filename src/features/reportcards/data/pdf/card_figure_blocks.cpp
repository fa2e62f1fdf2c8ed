// The figures of a card: a single statistic, a table of statistics, the averages per sequence and the grade scale.

#include "core/print/pdf_table.h"
#include "features/reportcards/data/pdf/card_render.h"
#include "features/reportcards/domain/template_values.h"
#include "l10n/app_localizations.h"

#include <algorithm>

#include <QHash>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace quillora::reportcards::pdf {

using print::Block;
using print::Width;
using L = l10n::AppLocalizations;

namespace {

// Cell padding is zero because the tables here wrap their cells in padded(); padding set in both
// places would add up.
print::TableStyle gridStyle(double width, QColor colour)
{
    print::TableStyle style;
    style.cellPadding = 0;
    style.minRowHeight = 0;
    style.cellsAtTop = true;
    style.borderWidth = width;
    style.borderColor = colour;
    return style;
}

// These items get the larger, accent-coloured value in stat().
bool headline(tpl::StatItem item)
{
    return item == tpl::StatItem::generalAverage || item == tpl::StatItem::classPosition
        || item == tpl::StatItem::result;
}

} // namespace

// Builds a tinted, framed box with a small caption above the value. All sizes except the frame,
// corner radius and gap are multiples of the font size, so the box grows with the card's text.
Block CardRender::stat(const tpl::StatBlock& block) const
{
    const double b = fontSize();
    const tpl::StatItem item = block.settings().item;
    // An alignment set for the block wins over centring, and it applies to caption and value
    // alike.
    const Qt::Alignment align = alignment().value_or(Qt::AlignHCenter);
    Block caption;
    // Without a custom label the caption comes from the catalogue through label(); a custom one is
    // run through local() and styled by hand to the same size and grey.
    if (block.settings().label.isEmpty()) {
        caption
            = label([item](const L& c) { return TemplateValues::caption(c, item); }, align, false, grey616161, 0.8 * b);
    } else {
        print::TextStyle style = st(0.8 * b, false, grey616161);
        style.align = align;
        caption = print::text(local(block.settings().label), style);
    }
    // At a font size of 10, a headline value is set at 15 in the accent colour and any other value
    // at 11.5.
    print::TextStyle value = headline(item) ? st(1.5 * b, true, accent()) : st(1.15 * b, true);
    value.align = align;
    print::BoxStyle box;
    box.fill = tint();
    box.borderWidth = 0.6;
    box.borderColor = accent();
    box.radius = 3;
    box.padding = QMarginsF(0.6 * b, 0.5 * b, 0.6 * b, 0.5 * b);
    return print::box(print::column({caption, print::spacer(2),
                          print::text(TemplateValues::value(catalogue(), document(), item, bands()), value)}),
        box);
}

// Stacks an optional title band on a two-column table of captions and values, then frames both
// together so that they read as one piece.
Block CardRender::statTable(const tpl::StatTableBlock& block) const
{
    const double b = fontSize();
    QList<Block> parts;
    if (!block.settings().title.isEmpty()) {
        // A solid header fill needs white text to stay readable; otherwise no colour is passed to
        // st().
        print::TextStyle style
            = st(0.85 * b, true, solidHeader() ? std::optional<QColor>(QColor(Qt::white)) : std::nullopt);
        style.align = Qt::AlignHCenter;
        print::BoxStyle head;
        head.fill = headFill();
        head.padding = QMarginsF(4, 3, 4, 3);
        parts << print::box(print::text(local(block.settings().title).toUpper(), style), head);
    }
    // One row per configured item, in the order of the settings. An empty list leaves a table
    // without rows.
    QList<print::TableRow> rows;
    for (const tpl::StatItem item : block.settings().items) {
        print::TextStyle value = st(b, true);
        rows.append(
            {{padded(label([item](const L& c) { return TemplateValues::caption(c, item); }, Qt::AlignLeft, false,
                         std::nullopt, 0.85 * b),
                  3, 3),
                 padded(print::text(TemplateValues::value(catalogue(), document(), item, bands()), value), 3, 3)},
                {}, std::nullopt});
    }
    // The grid starts with no border, and the three line settings then replace it: no outer line,
    // since the frame around the whole block draws that edge, and thin lines between rows and
    // columns.
    print::TableStyle style = gridStyle(0, grey757575);
    style.outerLines = print::TableLine {0, grey757575};
    style.rowLines = print::TableLine {0.5, grey757575};
    style.columnLines = print::TableLine {0.6, grey616161};
    // The caption column takes three fifths of the width and the value column two fifths. The
    // empty TableRow means that the table has no header.
    parts << print::table({{Width::flex(3)}, {Width::flex(2)}}, print::TableRow {}, rows, style);
    print::BoxStyle frame;
    frame.borderWidth = 0.8;
    frame.borderColor = accent();
    return print::box(print::column(parts), frame);
}

// Builds a table with one header row of sequence names and one row of averages. Columns, header
// and averages grow together in the loop, so all three must keep the same length.
Block CardRender::sequenceAverages(const tpl::SequenceAveragesBlock& block) const
{
    const ReportCardDocument& card = document();
    // Without sequences the block shrinks to nothing instead of showing a lone label.
    if (card.sequences.isEmpty())
        return print::spacer(0);
    const double b = fontSize();
    const std::optional<QColor> headColour = solidHeader() ? std::optional<QColor>(QColor(Qt::white)) : std::nullopt;
    QList<print::TableColumnSpec> columns {{Width::flex(3)}};
    // Holds the place above the row label; it is swapped for a padded cell after the loop.
    QList<Block> header {print::spacer(0)};
    Block first;
    if (!block.settings().label.isEmpty())
        first = print::text(local(block.settings().label), st(0.85 * b, true));
    else
        first = label([](const L& c) { return c.tplSequenceAverages(); }, Qt::AlignLeft, true, std::nullopt, 0.85 * b);
    QList<Block> averages {padded(first, 3, 3)};
    const QList<std::optional<double>> values = TemplateValues::sequenceAverages(card);
    // The first column has weight 3 and each sequence weight 1, so with three sequences the label
    // takes half of the width.
    for (qsizetype i = 0; i < card.sequences.size(); ++i) {
        columns.append({Width::flex(1)});
        print::TextStyle heading = st((screen() ? 0.85 : 0.8) * b, true, headColour);
        heading.align = Qt::AlignHCenter;
        header << padded(print::text(card.sequences[i].name, heading), 3, 3);
        print::TextStyle value = st(b, true);
        value.align = Qt::AlignHCenter;
        // value(i) gives an empty optional when the list of averages is shorter than the list of
        // sequences, so the index cannot run past its end.
        averages << padded(print::text(num1(values.value(i)), value), 3, 3);
    }
    header[0] = padded(print::spacer(0), 3, 3);
    return print::table(columns, print::TableRow {header, headFill(), std::nullopt}, {{averages, {}, std::nullopt}},
        gridStyle(0.6, grey616161));
}

// Lays the bands out sideways, with ranges in the upper row and grades below. Both rows are filled
// in one loop, which keeps each grade under its own range.
Block CardRender::gradeScale(const tpl::GradeScaleBlock& block) const
{
    const double b = fontSize();
    std::vector<tpl::GradeBand> sorted = bands();
    // The copy is sorted because range() takes a band's upper end from its neighbour, which works
    // only in ascending order. Bands with equal minimums keep their given order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& x, const auto& y) { return x.min < y.min; });
    // A band ends 0.1 below the next minimum, and the last one ends at 100. Minimums of 0, 50 and
    // 70 give "0 - 49.9", "50 - 69.9" and "70 - 100".
    const auto range = [&](std::size_t i) {
        const double upper = i + 1 < sorted.size() ? sorted[i + 1].min - 0.1 : 100;
        // Rounding to one decimal clears the residue of the subtraction, so that the whole-number
        // test below can drop a needless ".0": a next minimum of 50.1 gives 50.
        const double rounded = std::round(upper * 10) / 10;
        return TemplateValues::fixed(sorted[i].min, 0) + u" - "_s
            + TemplateValues::fixed(rounded, rounded == std::floor(rounded) ? 0 : 1);
    };
    // Row captions and band cells share one size and padding; only captions are bold and in the
    // accent colour.
    const auto cell = [&](const QString& value, bool heading) {
        return padded(
            print::text(value, st(0.85 * b, heading, heading ? std::optional<QColor>(accent()) : std::nullopt)), 3, 3);
    };
    QList<print::TableColumnSpec> columns {{Width::flex(1.2)}};
    QList<Block> ranges {cell(text([](const L& c) { return c.tplGradeRange(); }), true)};
    QList<Block> grades {cell(text([](const L& c) { return c.tplGradeLetter(); }), true)};
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        columns.append({Width::flex(1.5)});
        ranges << cell(range(i), false);
        QString grade = sorted[i].grade;
        // The descriptor follows the grade in brackets, and is left out when empty so that no bare
        // brackets appear.
        if (block.settings().descriptors && !sorted[i].descriptor.isEmpty())
            grade += u" ("_s + local(sorted[i].descriptor) + u")"_s;
        grades << cell(grade, false);
    }
    return print::table(columns, print::TableRow {}, {{ranges, {}, std::nullopt}, {grades, {}, std::nullopt}},
        gridStyle(0.6, grey616161));
}

} // namespace quillora::reportcards::pdf
