/*
 * Implements three blocks that the print layer can measure and paint like its own, each made
 * through a factory function. Sizes and rectangles are in layout units; whatever is drawn straight
 * on the painter is converted to device units first. The turned and fitted texts leave the drawing
 * of letters to an ordinary text block inside them, and only the score bar draws its shapes
 * itself.
 */
#include "features/broadsheets/data/sheet_blocks.h"

#include <QPainter>

#include <algorithm>

namespace quillora::broadsheets {

namespace {

// The height is the one given, whatever the width or the text, so a long heading cannot make its
// row grow.
class TurnedText final : public print::PdfBlock {
public:
    TurnedText(QString text, print::TextStyle style, double lineLength, double height)
        : m_lines(print::text(std::move(text), std::move(style)))
        , m_lineLength(lineLength)
        , m_height(height)
    {
    }

    double height(const print::LayoutContext&, double) const override { return m_height; }

    void paint(print::PaintContext& context, const QRectF& rect) const override
    {
        // Width and height swap roles for turned text: the lines run along the height of the cell
        // and are stacked across its width, so each size is limited by the other side.
        const double length = std::min(m_lineLength, rect.height());
        const double depth = std::min(m_lines->height(context.layout, length), rect.width());
        QPainter& painter = context.painter;
        painter.save();
        // Lines run upwards from the foot of a `length` high strip at the top, centred across the cell.
        const double k = context.layout.scale;
        painter.translate((rect.center().x() - depth / 2) * k, (rect.top() + length) * k);
        painter.rotate(-90);
        m_lines->paint(context, QRectF(0, 0, length, depth));
        // The painter is shared, so without this the blocks painted next would be turned as well.
        painter.restore();
    }

private:
    print::Block m_lines;
    double m_lineLength;
    double m_height;
};

// The measurements kept here are checked against the width only, so a block should stay with one
// layout context.
class FittedText final : public print::PdfBlock {
public:
    FittedText(QString text, print::TextStyle style)
        : m_text(std::move(text))
        , m_style(std::move(style))
    {
        // Overrides the caller's limit, since shrinking takes the place of wrapping.
        m_style.maxLines = 1;
        m_plain = print::text(m_text, m_style);
    }

    double height(const print::LayoutContext& context, double width) const override
    {
        return fitted(context, width)->height(context, width);
    }

    // Gives the width at full size, not the shrunk one, and measures it only once.
    double naturalWidth(const print::LayoutContext& context) const override
    {
        if (!m_natural)
            m_natural = m_plain->naturalWidth(context);
        return *m_natural;
    }

    void paint(print::PaintContext& context, const QRectF& rect) const override
    {
        const print::Block block = fitted(context.layout, rect.width());
        const double h = block->height(context.layout, rect.width());
        block->paint(context, QRectF(rect.left(), rect.top() + (rect.height() - h) / 2, rect.width(), h));
    }

private:
    // The text at its own size when it fits, else shrunk to the width; the last answer is kept, as a table asks
    // for the same width when it measures and when it paints.
    print::Block fitted(const print::LayoutContext& context, double width) const
    {
        if (m_fitted && m_fittedWidth == width)
            return m_fitted;
        const double natural = naturalWidth(context);
        // The second test keeps a text without width, such as an empty one, away from the division
        // below.
        if (natural <= width || natural <= 0) {
            m_fitted = m_plain;
        } else {
            print::TextStyle smaller = m_style;
            // A text of size 7 that is 50 wide gets 7 * 40 / 50 * 0.97 = 5.432 in a column of 40.
            smaller.size = m_style.size * width / natural * 0.97; // a little room for rounding of glyph advances
            m_fitted = print::text(m_text, smaller);
        }
        m_fittedWidth = width;
        return m_fitted;
    }

    QString m_text;
    print::TextStyle m_style;
    print::Block m_plain;
    mutable std::optional<double> m_natural;
    mutable print::Block m_fitted;
    mutable double m_fittedWidth = 0;
};

class ScoreBar final : public print::PdfBlock {
public:
    ScoreBar(std::optional<double> value, double height)
        : m_value(value)
        , m_height(height)
    {
    }

    double height(const print::LayoutContext&, double) const override { return m_height; }

    void paint(print::PaintContext& context, const QRectF& rect) const override
    {
        QPainter& painter = context.painter;
        painter.setPen(Qt::NoPen);
        // The bar keeps its own height and sits in the middle of a taller cell.
        const QRectF track(rect.left(), rect.top() + (rect.height() - m_height) / 2, rect.width(), m_height);
        painter.fillRect(context.toDevice(track), sheetHeaderFill);
        if (!m_value)
            return;
        // A value of 15 fills 0.75 of the track, 23 fills all of it and -1 none.
        const double share = std::clamp(*m_value / 20, 0.0, 1.0);
        if (share <= 0)
            return;
        const QRectF fill(track.left(), track.top(), track.width() * share, m_height);
        // The colour follows the value itself, so exactly 10 gives a blue bar over half the track.
        painter.fillRect(context.toDevice(fill), *m_value >= 10 ? barBlue : barRed);
    }

private:
    std::optional<double> m_value;
    double m_height;
};

} // namespace

print::Block turnedText(QString text, print::TextStyle style, double lineLength, double height)
{
    return std::make_shared<TurnedText>(std::move(text), std::move(style), lineLength, height);
}

print::Block fittedText(QString text, print::TextStyle style)
{
    return std::make_shared<FittedText>(std::move(text), std::move(style));
}

print::Block scoreBar(std::optional<double> value, double height)
{
    return std::make_shared<ScoreBar>(value, height);
}

} // namespace quillora::broadsheets
