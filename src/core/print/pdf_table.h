#pragma once

#include "core/print/pdf_blocks.h"

#include <optional>

namespace quillora::print {

// One kind of table line: a width (0: none) and a colour.
struct TableLine {
    double width = 0;
    QColor color = Qt::black;
};

struct TableStyle {
    double borderWidth = 1;
    QColor borderColor = Qt::black;
    double cellPadding = 5; // on every side
    double minRowHeight = 18;
    QColor headerFill; // invalid: none
    // Each replaces borderWidth and borderColor for its lines: the four edges, the lines between rows, the lines
    // between columns.
    std::optional<TableLine> outerLines;
    std::optional<TableLine> rowLines;
    std::optional<TableLine> columnLines;
    bool cellsAtTop = false; // cells at the top of their row rather than centred
    double minFlexWidth = 0; // the least a flex column keeps when the fixed ones are too wide
};

struct TableColumnSpec {
    Width width = Width::flex(); // fixed or flex
};

// One row of a table with its own background and a rule along its top edge, drawn over the row lines.
struct TableRow {
    QList<Block> cells;
    QColor fill; // invalid: none
    std::optional<TableLine> topRule;
    // A band across the table: its first cell takes the whole width and no column line crosses it.
    bool spans = false;
};

// A grid of cells with lines around and between them. Its header row repeats at the top of every page the
// table continues on; a row is never cut across pages unless it alone is taller than a page, and then it is
// clipped. Cells are centred vertically in their row unless the style puts them at the top.
[[nodiscard]] Block table(
    QList<TableColumnSpec> columns, QList<Block> header, QList<QList<Block>> rows, TableStyle style = {});
// The same with row backgrounds and rules; a header without cells has no header row.
[[nodiscard]] Block table(QList<TableColumnSpec> columns, TableRow header, QList<TableRow> rows, TableStyle style);

} // namespace quillora::print
