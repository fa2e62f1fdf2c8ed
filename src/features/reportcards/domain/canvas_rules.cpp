/*
 * Works out the numbers and choices behind the card page's results table and photo: header cell
 * widths, built from columnWeight(), and the template value that follows a drop. The functions
 * keep no state, and a drop that changes nothing gives none, so the caller can leave the template
 * as it is.
 */
#include "features/reportcards/domain/canvas_rules.h"

#include <algorithm>

namespace quillora::reportcards::canvas {

using Column = tpl::ResultColumn;

int columnWeight(Column column)
{
    switch (column) {
    case Column::subject:
        return 30;
    case Column::teacher:
    case Column::remark:
        return 20;
    case Column::descriptor:
        return 16;
    case Column::average:
    case Column::weighted:
        return 12;
    default:
        return 9;
    }
}

QList<HeaderCell> headerCells(const std::vector<Column>& columns, qsizetype sequenceCount, qsizetype termCount)
{
    QList<HeaderCell> cells;
    for (const Column column : columns) {
        // With two sequences, the columns subject, sequences and average weigh 30, 18 and 12. A
        // group with no sequences or terms gets no cell at all.
        if (column == Column::sequences || column == Column::termAverages) {
            const qsizetype count = column == Column::sequences ? sequenceCount : termCount;
            if (count > 0)
                cells.append({column, int(count) * columnWeight(column)});
        } else {
            cells.append({column, columnWeight(column)});
        }
    }
    return cells;
}

std::optional<std::vector<Column>> movedColumn(const std::vector<Column>& columns, Column dragged, Column target)
{
    if (dragged == target)
        return std::nullopt;
    std::vector<Column> moved = columns;
    const auto from = std::find(moved.begin(), moved.end(), dragged);
    if (from == moved.end())
        return std::nullopt;
    // The target is looked up after the erase, which shifts the later columns and invalidates
    // iterators to them. Dragging A onto C in A, B, C gives B, A, C; dragging C onto A gives C, A,
    // B.
    moved.erase(from);
    const auto to = std::find(moved.begin(), moved.end(), target);
    if (to == moved.end())
        return std::nullopt;
    moved.insert(to, dragged);
    return moved;
}

std::optional<tpl::PhotoPlacement> photoAfterDrop(tpl::PhotoPlacement current, double x, double width)
{
    // In a block 200 wide, 100 is already right and 99 is left.
    const tpl::PhotoPlacement next = x >= width / 2 ? tpl::PhotoPlacement::right : tpl::PhotoPlacement::left;
    if (next == current)
        return std::nullopt;
    return next;
}

bool holdsPicture(const std::optional<QByteArray>& bytes)
{
    return bytes && bytes->size() > 8;
}

} // namespace quillora::reportcards::canvas
