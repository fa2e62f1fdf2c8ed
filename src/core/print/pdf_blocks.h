#pragma once

#include "core/print/pdf_block.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QString>

namespace quillora::print {

struct TextStyle {
    FontFace face = FontFace::regular;
    double size = 9; // points
    QColor color = Qt::black;
    double letterSpacing = 0; // points
    Qt::Alignment align = Qt::AlignLeft;
    int maxLines = 0; // 0: as many as needed; beyond, the last line ends with an ellipsis
    double lineSpacing = 0; // extra points under every line
    bool underline = false;
};

// Text wrapped at word boundaries (inside a word when one word is wider than the line).
[[nodiscard]] Block text(QString text, TextStyle style = {});
// Empty room of a fixed height.
[[nodiscard]] Block spacer(double height);
// A horizontal line across the width.
[[nodiscard]] Block rule(double thickness, QColor color);
// Blocks one under the other, each across the full width; split between and inside them.
[[nodiscard]] Block column(QList<Block> children);

// How a child of a row takes its width: a fixed width, its natural width, or a share of what is left.
struct Width {
    enum class Kind { fixed, natural, flex } kind = Kind::flex;
    double value = 1; // points for fixed, the weight for flex

    static Width fixed(double points) { return {Kind::fixed, points}; }
    static Width natural() { return {Kind::natural, 0}; }
    static Width flex(double weight = 1) { return {Kind::flex, weight}; }
};

// Widths for `specs` within `width`: fixed and natural widths first, the rest shared by flex weight. When the
// fixed and natural widths alone leave less than `minFlex` for each flex width they shrink in proportion, and
// every flex width keeps at least `minFlex` while the width allows; no width is ever negative.
[[nodiscard]] QList<double> resolveWidths(
    const QList<Width>& specs, const QList<double>& naturalWidths, double width, double minFlex = 0);

struct RowChild {
    Block block;
    Width width = Width::flex();
};
enum class VAlign { top, center };
// Blocks side by side with `spacing` between them, as high as the highest.
[[nodiscard]] Block row(QList<RowChild> children, double spacing = 0, VAlign align = VAlign::top);

struct BoxStyle {
    QMarginsF padding;
    QColor fill; // invalid: none
    double borderWidth = 0;
    QColor borderColor = Qt::black;
    double radius = 0;
    double opacity = 1;
    std::optional<double> width; // fixed width, centred in the room given; none: the full width
    std::optional<double> height; // fixed height; none: the child's
};
// A child (or nothing) with inner space, a fill, a border, rounded corners and an opacity.
[[nodiscard]] Block box(Block child, BoxStyle style);

// A picture in a box of `width` by `height`, as large as fits without cutting or distorting it, centred. A
// null image leaves the box empty.
[[nodiscard]] Block image(QImage picture, double width, double height);

// Blocks placed side by side at their natural widths, wrapped onto further lines.
[[nodiscard]] Block wrap(QList<Block> children, double spacing, double lineSpacing);

} // namespace quillora::print
