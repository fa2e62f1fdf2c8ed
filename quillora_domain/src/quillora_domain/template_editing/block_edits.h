#pragma once

#include "quillora_domain/report_template/report_block.h"
#include "quillora_domain/report_template/report_template.h"

#include <algorithm>
#include <optional>

namespace quillora::domain::templates {

// The template editor's edits of a template's block list, as new templates. Block indexes count from 0; gap g
// lies before block g, gap n (the block count) after the last block.

// `block` put into gap `gap` (clamped to the list).
ReportTemplate withInserted(const ReportTemplate& layout, int gap, BlockPtr block);
ReportTemplate withRemoved(const ReportTemplate& layout, int index);
ReportTemplate withBlock(const ReportTemplate& layout, int index, BlockPtr block);

// Block `from` moved into gap `to`, with the block's new index; none when the move changes nothing (the gaps on
// either side of the block, or an index outside the list).
struct MovedBlock {
    ReportTemplate layout;
    int index = 0;
};
std::optional<MovedBlock> withMoved(const ReportTemplate& layout, int from, int to);

// A copy of a block through its JSON form; the block itself when that reads back nothing.
BlockPtr copyOf(const BlockPtr& block);

// The arrow-key shift of a block: 2 points, 10 with Shift; left and right move `offsetX` within -200..200, up
// and down `spaceAbove` within 0..120.
enum class Nudge { left, right, up, down };
BlockStyle nudged(BlockStyle style, Nudge direction, bool big);

// The results table the column chips act on: the selected block when it is one, else the first of the
// template, else none.
std::optional<int> tableIndex(const ReportTemplate& layout, std::optional<int> selected);
// A column chip's tap: an absent column is appended; a present one removed unless it is the only one.
std::vector<ResultColumn> toggledColumn(std::vector<ResultColumn> columns, ResultColumn column);

// A row with `count` cells: the first of its cells, then empty ones.
std::shared_ptr<const RowBlock> withCellCount(const RowBlock& row, int count);

// A lines editor's text: split at line breaks, each line trimmed, the empty ones dropped.
QStringList linesOf(const QString& text);

// Tick `item` of an ordered checklist: appended at the end of the chosen list; untick: taken out.
template <typename T> std::vector<T> ticked(std::vector<T> chosen, const T& item, bool on)
{
    const auto at = std::find(chosen.begin(), chosen.end(), item);
    if (on && at == chosen.end())
        chosen.push_back(item);
    else if (!on && at != chosen.end())
        chosen.erase(at);
    return chosen;
}

// A dragged row of an ordered checklist dropped: the item at `from` taken out and put back at `to`, counted
// among the remaining items and clamped to them.
template <typename T> std::vector<T> reordered(std::vector<T> chosen, int from, int to)
{
    if (from < 0 || from >= int(chosen.size()))
        return chosen;
    T item = chosen[std::size_t(from)];
    chosen.erase(chosen.begin() + from);
    to = std::clamp(to, 0, int(chosen.size()));
    chosen.insert(chosen.begin() + to, std::move(item));
    return chosen;
}

// The grade band editor's changes.
std::vector<GradeBand> withBandAdded(std::vector<GradeBand> bands);
// The last band stays: removing it changes nothing.
std::vector<GradeBand> withBandRemoved(std::vector<GradeBand> bands, int index);
// A typed minimum: trimmed and read as a number (a comma or a point as the decimal mark), clamped to 0..100;
// none when it is not a finite number ("nan", "inf").
std::optional<double> bandMinimum(const QString& typed);

} // namespace quillora::domain::templates
