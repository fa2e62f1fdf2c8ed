#pragma once

#include "core/print/pdf_blocks.h"

#include <QFont>
#include <QStringList>

#include <memory>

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
// Measured through the context's TextMeasures when it has them.
[[nodiscard]] TextLines breakLines(
    const LayoutContext& context, const QString& text, const TextStyle& style, double width);

// The fonts and broken lines of one document's texts, each measured once: a document of many cards repeats its
// headings, labels and names page after page. Kept for one document (one theme and device).
class TextMeasures {
public:
    TextMeasures();
    ~TextMeasures();
    TextMeasures(const TextMeasures&) = delete;
    TextMeasures& operator=(const TextMeasures&) = delete;

    [[nodiscard]] QFont font(const LayoutContext& context, const TextStyle& style);
    [[nodiscard]] TextLines lines(
        const LayoutContext& context, const QString& text, const TextStyle& style, double width);

private:
    struct Tables;
    std::unique_ptr<Tables> m_tables;
};

} // namespace quillora::print
