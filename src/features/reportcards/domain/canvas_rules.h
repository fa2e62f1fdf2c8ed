#pragma once

#include "quillora_domain/report_template/report_block.h"

#include <QByteArray>
#include <QList>

#include <optional>
#include <vector>

// The rules of the on-screen card page that hold without any drawing: how the results table shares its width,
// and what a drop of a column or of the pupil's photo changes in the template.
namespace quillora::reportcards::canvas {

namespace tpl = domain::templates;

// The whole-number share of the table width one drawn column takes on screen: subject 30, teacher and remark
// 20, descriptor 16, average and weighted 12, every other column (each sequence and each term too) 9.
[[nodiscard]] int columnWeight(tpl::ResultColumn column);

// One cell of the results table's header row: the column it heads and its share of the width. The sequence
// columns share one cell of 9 per sequence, the term columns one of 9 per term.
struct HeaderCell {
    tpl::ResultColumn column;
    int weight = 0;
    friend bool operator==(const HeaderCell&, const HeaderCell&) = default;
};
[[nodiscard]] QList<HeaderCell> headerCells(
    const std::vector<tpl::ResultColumn>& columns, qsizetype sequenceCount, qsizetype termCount);

// The column list after `dragged` is dropped on the header cell of `target`: `dragged` leaves its place and
// lands just before `target`. None when the drop is refused (a column dropped on its own cell, or a column the
// list does not hold).
[[nodiscard]] std::optional<std::vector<tpl::ResultColumn>> movedColumn(
    const std::vector<tpl::ResultColumn>& columns, tpl::ResultColumn dragged, tpl::ResultColumn target);

// The photo's new place after a drop at `x` across a block `width` wide: right from the middle on, left before
// it; none when that is where the photo already stands.
[[nodiscard]] std::optional<tpl::PhotoPlacement> photoAfterDrop(tpl::PhotoPlacement current, double x, double width);

// Whether picture bytes count as a picture on screen: more than 8 bytes. Fewer stand for no picture.
[[nodiscard]] bool holdsPicture(const std::optional<QByteArray>& bytes);

} // namespace quillora::reportcards::canvas
