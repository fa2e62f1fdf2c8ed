/*
 * Applies the template editor's changes to copies, leaving the template passed in as it was, which
 * lets callers keep it as an undo step. The list edits copy the template, change that copy's block
 * list and return it, sharing the untouched blocks. The smaller helpers do the same for a block's
 * style, columns, cells and grade bands, and clean up typed text.
 */
#include "quillora_domain/template_editing/block_edits.h"

#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace quillora::domain::templates {

namespace {

int blockCount(const ReportTemplate& layout)
{
    return int(layout.blocks.size());
}

} // namespace

ReportTemplate withInserted(const ReportTemplate& layout, int gap, BlockPtr block)
{
    ReportTemplate next = layout;
    gap = std::clamp(gap, 0, blockCount(layout));
    next.blocks.insert(next.blocks.begin() + gap, std::move(block));
    return next;
}

ReportTemplate withRemoved(const ReportTemplate& layout, int index)
{
    ReportTemplate next = layout;
    // An index outside the list gives back an unchanged copy.
    if (index >= 0 && index < blockCount(layout))
        next.blocks.erase(next.blocks.begin() + index);
    return next;
}

ReportTemplate withBlock(const ReportTemplate& layout, int index, BlockPtr block)
{
    ReportTemplate next = layout;
    if (index >= 0 && index < blockCount(layout))
        next.blocks[std::size_t(index)] = std::move(block);
    return next;
}

std::optional<MovedBlock> withMoved(const ReportTemplate& layout, int from, int to)
{
    const int count = blockCount(layout);
    // Gap `from` lies just before the block and gap `from + 1` just after it, so both would put it
    // back where it was. `to == count` is valid: it is the gap after the last block.
    if (from < 0 || from >= count || to < 0 || to > count || to == from || to == from + 1)
        return std::nullopt;
    MovedBlock moved {layout, 0};
    BlockPtr block = moved.layout.blocks[std::size_t(from)];
    moved.layout.blocks.erase(moved.layout.blocks.begin() + from);
    // Taking the block out shifts every later gap down by one. Moving B from index 1 to gap 3 in A
    // B C D leaves A C D, so it goes in at 2: A C B D.
    if (from < to)
        --to;
    moved.layout.blocks.insert(moved.layout.blocks.begin() + to, std::move(block));
    moved.index = to;
    return moved;
}

BlockPtr copyOf(const BlockPtr& block)
{
    if (!block)
        return block;
    // Going through JSON builds a separate block object rather than sharing the pointer.
    BlockPtr copy = ReportBlock::fromJson(block->toJson().toQJson().toObject());
    return copy ? copy : block;
}

BlockStyle nudged(BlockStyle style, Nudge direction, bool big)
{
    const double step = big ? 10 : 2;
    switch (direction) {
    case Nudge::left:
        style.offsetX = std::clamp(style.offsetX - step, -200.0, 200.0);
        break;
    case Nudge::right:
        style.offsetX = std::clamp(style.offsetX + step, -200.0, 200.0);
        break;
    case Nudge::up:
        // Up takes space away and stops at 0, so a block with 1 point above it moves by 1 only.
        style.spaceAbove = std::clamp(style.spaceAbove - step, 0.0, 120.0);
        break;
    case Nudge::down:
        style.spaceAbove = std::clamp(style.spaceAbove + step, 0.0, 120.0);
        break;
    }
    return style;
}

std::optional<int> tableIndex(const ReportTemplate& layout, std::optional<int> selected)
{
    // A null entry in the list counts as not being a table.
    const auto isTable = [&](int i) {
        const BlockPtr& block = layout.blocks[std::size_t(i)];
        return block && block->kind() == BlockKind::resultsTable;
    };
    // The range check comes before `isTable`, which indexes the list unchecked; a selection left
    // over from a longer list falls through to the search.
    if (selected && *selected >= 0 && *selected < blockCount(layout) && isTable(*selected))
        return selected;
    for (int i = 0; i < blockCount(layout); ++i)
        if (isTable(i))
            return i;
    return std::nullopt;
}

std::vector<ResultColumn> toggledColumn(std::vector<ResultColumn> columns, ResultColumn column)
{
    const auto at = std::find(columns.begin(), columns.end(), column);
    if (at == columns.end())
        columns.push_back(column);
    else if (columns.size() > 1)
        columns.erase(at);
    return columns;
}

std::shared_ptr<const RowBlock> withCellCount(const RowBlock& row, int count)
{
    RowSettings settings = row.settings();
    // Shrinking drops cells from the end, with their content; the count is held to 2..4.
    settings.cells.resize(std::size_t(std::clamp(count, 2, 4)));
    return row.withSettings(std::move(settings));
}

QStringList linesOf(const QString& text)
{
    QStringList lines;
    for (const QString& line : text.split(u'\n')) {
        // Trimming also removes the carriage return that a Windows line ending leaves after the
        // split.
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    return lines;
}

std::vector<GradeBand> withBandAdded(std::vector<GradeBand> bands)
{
    // The letter follows from the number of bands, 65 being "A": with three bands present the new
    // one is "D".
    bands.push_back({0, QString(QChar(char16_t(65 + bands.size()))), {}});
    return bands;
}

std::vector<GradeBand> withBandRemoved(std::vector<GradeBand> bands, int index)
{
    if (bands.size() > 1 && index >= 0 && index < int(bands.size()))
        bands.erase(bands.begin() + index);
    return bands;
}

std::optional<double> bandMinimum(const QString& typed)
{
    QString text = typed.trimmed();
    text.replace(u',', u'.');
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Checked before clamping, because std::clamp would pass a NaN through.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return std::clamp(value, 0.0, 100.0);
}

} // namespace quillora::domain::templates
