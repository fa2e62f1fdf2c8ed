#pragma once

#include "core/print/pdf_blocks.h"

namespace quillora::print {

struct TableStyle {
    double borderWidth = 1;
    QColor borderColor = Qt::black;
    double cellPadding = 5; // on every side
    double minRowHeight = 18;
    QColor headerFill; // invalid: none
};

struct TableColumnSpec {
    Width width = Width::flex(); // fixed or flex
};

// A grid of cells with lines around and between them. Its header row repeats at the top of every page the
// table continues on; a row is never cut across pages unless it alone is taller than a page, and then it is
// clipped. Cells are centred vertically in their row.
[[nodiscard]] Block table(
    QList<TableColumnSpec> columns, QList<Block> header, QList<QList<Block>> rows, TableStyle style = {});

} // namespace quillora::print
