#pragma once

#include "core/print/pdf_blocks.h"

#include <QFont>
#include <QStringList>

namespace quillora::print {

// The font of a style on the layout's device.
[[nodiscard]] QFont fontFor(const LayoutContext& context, const TextStyle& style);

// Text broken into lines at a width, in points.
struct TextLines {
    QStringList lines;
    QList<double> widths; // each line's advance
    double lineHeight = 0;
    double ascent = 0;
    [[nodiscard]] double height() const { return lineHeight * double(lines.size()); }
};
[[nodiscard]] TextLines breakLines(
    const LayoutContext& context, const QString& text, const TextStyle& style, double width);

} // namespace quillora::print
