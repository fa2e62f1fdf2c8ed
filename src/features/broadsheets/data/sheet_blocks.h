#pragma once

#include "core/print/pdf_blocks.h"

#include <QColor>
#include <QString>

#include <optional>

// Drawing pieces the results documents need beyond the print layer's own blocks.
namespace quillora::broadsheets {

// A heading turned a quarter turn to read from bottom to top: the text broken on lines of `lineLength` points (at
// most the style's maxLines), at the top centre of a block `height` points high.
[[nodiscard]] print::Block turnedText(QString text, print::TextStyle style, double lineLength, double height);
// Text on one line, shrunk (never enlarged) to the width it is given.
[[nodiscard]] print::Block fittedText(QString text, print::TextStyle style);
// A bar of `height` points across the width: a light grey track, and from its left end a fill of value / 20 of it
// (held within 0..1), blue from 10 on and red below; an empty track without a value.
[[nodiscard]] print::Block scoreBar(std::optional<double> value, double height);

inline const QColor sheetLowRed {198, 40, 40};
inline const QColor sheetGrey61 {97, 97, 97};
inline const QColor sheetGrey42 {66, 66, 66};
inline const QColor sheetGrey9E {158, 158, 158};
inline const QColor sheetLineGrey {189, 189, 189};
inline const QColor sheetHeaderFill {238, 238, 238};
inline const QColor sheetZebraFill {245, 245, 245};
inline const QColor sheetRuleGrey {224, 224, 224};
inline const QColor barBlue {25, 118, 210};
inline const QColor barRed {211, 47, 47};

} // namespace quillora::broadsheets
