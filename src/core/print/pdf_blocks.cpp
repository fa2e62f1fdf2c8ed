/*
 * Measures, paints and cuts the pieces a printed page is built from. The factory functions at the
 * end wrap classes private to this unit, so callers hold them only as shared blocks. Containers
 * hand a width down to their children, ask for the resulting heights, and repeat the same
 * arithmetic when painting, so measuring and painting must be changed together. Sizes stay in
 * points until the painter is called, where the context's scale turns them into device pixels.
 * Only text and columns can be cut at a page end; the other kinds move to a page whole.
 */
#include "core/print/pdf_blocks.h"

#include "core/print/pdf_text.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quillora::print {
namespace {

// Wrapped text that keeps its broken lines between calls, because height, painting and splitting
// at one width all need the same lines.
class TextBlock final : public PdfBlock {
public:
    TextBlock(QString text, TextStyle style)
        : m_text(std::move(text))
        , m_style(std::move(style))
    {
    }

    double height(const LayoutContext& context, double width) const override { return lines(context, width).height(); }

    double naturalWidth(const LayoutContext& context) const override
    {
        // Measured once and kept. At ten million points a line has no cause to wrap, so the widest
        // line is the width of the text itself; a text without lines counts as 0.
        if (!m_naturalWidth) {
            const TextLines all = breakLines(context, m_text, m_style, 1e7);
            m_naturalWidth = all.widths.isEmpty() ? 0 : *std::max_element(all.widths.begin(), all.widths.end());
        }
        return *m_naturalWidth;
    }

    // At 1200 dpi a point is about 16.67 device pixels, so the tolerance is about 0.03 points: a
    // width of 100 accepts a line of 100.03. Without it, lines broken right at the limit would
    // count as overflowing and make an enclosing box clip them.
    bool staysInside(const LayoutContext& context, double width) const override
    {
        // Lines are broken with half a device pixel of room.
        const double room = width + 0.5 / context.scale + layoutEpsilon;
        const TextLines& laid = lines(context, width);
        return std::all_of(laid.widths.cbegin(), laid.widths.cend(), [room](double w) { return w <= room; });
    }

    // Uses the lines broken for exactly this width, so the rectangle must be as wide as the one
    // the height was asked for; otherwise the text wraps anew and may need another height.
    void paint(PaintContext& context, const QRectF& rect) const override
    {
        const TextLines& laid = lines(context.layout, rect.width());
        QPainter& painter = context.painter;
        painter.setFont(fontFor(context.layout, m_style));
        painter.setPen(m_style.color);
        const double k = context.layout.scale;
        for (qsizetype i = 0; i < laid.lines.size(); ++i) {
            double x = rect.left();
            // Alignment is a set of flags, hence the bit tests; whatever is neither right nor
            // centred starts at the left edge. A line of 40 points centred in 100 starts 30 points
            // in.
            if (m_style.align & Qt::AlignRight)
                x = rect.right() - laid.widths[i];
            else if (m_style.align & Qt::AlignHCenter)
                x = rect.left() + (rect.width() - laid.widths[i]) / 2;
            // The painter places text by its baseline, not its top, so the ascent is added to the
            // top of each line.
            const double baseline = rect.top() + double(i) * laid.lineHeight + laid.ascent;
            painter.drawText(QPointF(x * k, baseline * k), laid.lines[i]);
        }
    }

    std::optional<BlockSplit> split(
        const LayoutContext& context, double width, double available, bool force) const override
    {
        const TextLines& laid = lines(context, width);
        // The epsilon keeps a last line that fits exactly from being lost to rounding before the
        // quotient is truncated.
        qsizetype fit = qsizetype((available + layoutEpsilon) / laid.lineHeight);
        if (fit <= 0 && force)
            fit = 1;
        // No cut when nothing fits, and none when all lines do. A forced single line also ends
        // here, and the caller then places the block whole and lets it be clipped.
        if (fit <= 0 || fit >= laid.lines.size())
            return std::nullopt;
        // Joining with line feeds turns the wrapped breaks into fixed ones, so both parts keep the
        // lines they were measured with when laid out at the same width.
        return BlockSplit {std::make_shared<TextBlock>(laid.lines.mid(0, fit).join(QChar::LineFeed), m_style),
            std::make_shared<TextBlock>(laid.lines.mid(fit).join(QChar::LineFeed), m_style)};
    }

private:
    // The reference points into the cache: a call with another width replaces the lines behind it.
    // The cache is keyed by width alone, so the result holds only while the block is measured
    // under the same context.
    const TextLines& lines(const LayoutContext& context, double width) const
    {
        if (!m_cache || m_cacheWidth != width) {
            m_cache = breakLines(context, m_text, m_style, width);
            m_cacheWidth = width;
        }
        return *m_cache;
    }

    QString m_text;
    TextStyle m_style;
    // Mutable because measuring happens in const methods; these three fields never change what the
    // block shows, only how often it is measured.
    mutable std::optional<TextLines> m_cache;
    mutable double m_cacheWidth = 0;
    mutable std::optional<double> m_naturalWidth;
};

// Takes up height and paints nothing. A negative height becomes 0, so a spacer can't pull the next
// block upwards.
class SpacerBlock final : public PdfBlock {
public:
    explicit SpacerBlock(double height)
        : m_height(qMax(0.0, height))
    {
    }
    double height(const LayoutContext&, double) const override { return m_height; }
    void paint(PaintContext&, const QRectF&) const override { }
    bool staysInside(const LayoutContext&, double) const override { return true; }

private:
    double m_height;
};

class RuleBlock final : public PdfBlock {
public:
    RuleBlock(double thickness, QColor color)
        : m_thickness(thickness)
        , m_color(color)
    {
    }
    double height(const LayoutContext&, double) const override { return m_thickness; }
    bool staysInside(const LayoutContext&, double) const override { return true; }
    // Paints its own thickness from the top of the rectangle, whatever height the rectangle has.
    void paint(PaintContext& context, const QRectF& rect) const override
    {
        context.painter.fillRect(context.toDevice(QRectF(rect.left(), rect.top(), rect.width(), m_thickness)), m_color);
    }

private:
    double m_thickness;
    QColor m_color;
};

// Stacks children without gaps; room between them has to be a block of its own.
class ColumnBlock final : public PdfBlock {
public:
    explicit ColumnBlock(QList<Block> children)
        : m_children(std::move(children))
    {
    }

    double height(const LayoutContext& context, double width) const override
    {
        double total = 0;
        for (const Block& child : m_children)
            total += child->height(context, width);
        return total;
    }

    double naturalWidth(const LayoutContext& context) const override
    {
        double widest = 0;
        for (const Block& child : m_children)
            widest = qMax(widest, child->naturalWidth(context));
        return widest;
    }

    // Children are as wide as the column and as high as they ask for, so the column stays inside
    // exactly when each of them does. An empty column does.
    bool staysInside(const LayoutContext& context, double width) const override
    {
        return std::all_of(m_children.cbegin(), m_children.cend(),
            [&](const Block& child) { return child->staysInside(context, width); });
    }

    // Advances by the same heights that were summed for the column's height, so the last child
    // ends where the measured column does.
    void paint(PaintContext& context, const QRectF& rect) const override
    {
        double y = rect.top();
        for (const Block& child : m_children) {
            const double h = child->height(context.layout, rect.width());
            child->paint(context, QRectF(rect.left(), y, rect.width(), h));
            y += h;
        }
    }

    // Finds the first child that passes the room and cuts there. With children of 30 and 50 points
    // and 60 available, the first stays whole and the second is asked to split at the remaining
    // 30.
    std::optional<BlockSplit> split(
        const LayoutContext& context, double width, double available, bool force) const override
    {
        double y = 0;
        for (qsizetype i = 0; i < m_children.size(); ++i) {
            const double h = m_children[i]->height(context, width);
            if (y + h <= available + layoutEpsilon) {
                y += h;
                continue;
            }
            // Until the child is cut, it belongs to the rest as a whole; a successful cut adds its
            // upper part to the head and puts its remainder in its place.
            QList<Block> head = m_children.mid(0, i);
            QList<Block> rest = m_children.mid(i);
            // Force is passed on only for the first child. Once an earlier child is in the head,
            // the page already has something on it and the next child can wait for a fresh page.
            const bool mustCut = force && i == 0;
            if (const auto cut = m_children[i]->split(context, width, available - y, mustCut)) {
                head.append(cut->head);
                rest[0] = cut->rest;
            } else if (mustCut) {
                head.append(m_children[i]); // one unit too tall for any page: clipped by the page
                rest.removeFirst();
            }
            // The first child neither fits nor can be cut, and nothing forces it: the caller has
            // to move the whole column.
            if (head.isEmpty())
                return std::nullopt;
            // The forced child was the only one. The rest is still a real block, an empty column
            // of height 0, so that callers can measure it without a null check.
            if (rest.isEmpty())
                return BlockSplit {std::make_shared<ColumnBlock>(head), std::make_shared<ColumnBlock>(QList<Block>())};
            return BlockSplit {std::make_shared<ColumnBlock>(head), std::make_shared<ColumnBlock>(rest)};
        }
        // Every child fits, so there is nothing to cut.
        return std::nullopt;
    }

private:
    QList<Block> m_children;
};

// Places children side by side. Height, painting and the inside check all take their widths from
// childWidths, which keeps them in agreement.
class RowBlock final : public PdfBlock {
public:
    RowBlock(QList<RowChild> children, double spacing, VAlign align)
        : m_children(std::move(children))
        , m_spacing(spacing)
        , m_align(align)
    {
    }

    double height(const LayoutContext& context, double width) const override
    {
        const QList<double> widths = childWidths(context, width);
        double tallest = 0;
        for (qsizetype i = 0; i < m_children.size(); ++i)
            tallest = qMax(tallest, m_children[i].block->height(context, widths[i]));
        return tallest;
    }

    // Flex children count with their natural width here, as there is no room to share yet. A fixed
    // 40, a natural 25 and a spacing of 5 make 70.
    double naturalWidth(const LayoutContext& context) const override
    {
        double total = m_spacing * double(qMax<qsizetype>(0, m_children.size() - 1));
        for (const RowChild& child : m_children)
            total += child.width.kind == Width::Kind::fixed ? child.width.value : child.block->naturalWidth(context);
        return total;
    }

    bool staysInside(const LayoutContext& context, double width) const override
    {
        const QList<double> widths = childWidths(context, width);
        for (qsizetype i = 0; i < m_children.size(); ++i) {
            if (!m_children[i].block->staysInside(context, widths[i]))
                return false;
        }
        return true;
    }

    void paint(PaintContext& context, const QRectF& rect) const override
    {
        const QList<double> widths = childWidths(context.layout, rect.width());
        double x = rect.left();
        for (qsizetype i = 0; i < m_children.size(); ++i) {
            const double h = m_children[i].block->height(context.layout, widths[i]);
            // Centring uses the height of the rectangle given, not that of the tallest child, so a
            // row painted into a higher rectangle is centred in all of it.
            const double y = m_align == VAlign::center ? rect.top() + (rect.height() - h) / 2 : rect.top();
            m_children[i].block->paint(context, QRectF(x, y, widths[i], h));
            x += widths[i] + m_spacing;
        }
    }

private:
    QList<double> childWidths(const LayoutContext& context, double width) const
    {
        QList<Width> specs;
        QList<double> naturals;
        for (const RowChild& child : m_children) {
            specs.append(child.width);
            // Only natural children are measured, as their value is the only one resolveWidths
            // reads; the zeros keep both lists aligned by index.
            naturals.append(child.width.kind == Width::Kind::natural ? child.block->naturalWidth(context) : 0);
        }
        // One gap fewer than there are children, and none for an empty row. Gaps wider than the
        // row make the remainder negative, which resolveWidths treats as 0.
        const double gaps = m_spacing * double(qMax<qsizetype>(0, m_children.size() - 1));
        return resolveWidths(specs, naturals, width - gaps);
    }

    QList<RowChild> m_children;
    double m_spacing;
    VAlign m_align;
};

// Puts padding, fill, border and opacity around one child, which may be null. A fixed width is a
// maximum: the box narrows when less is given.
class BoxBlock final : public PdfBlock {
public:
    BoxBlock(Block child, BoxStyle style)
        : m_child(std::move(child))
        , m_style(std::move(style))
    {
    }

    double height(const LayoutContext& context, double width) const override
    {
        // A fixed height wins over the child's. A child higher than that is clipped when painted.
        if (m_style.height)
            return *m_style.height;
        const QMarginsF& p = m_style.padding;
        const double inner = qMax(0.0, boxWidth(width) - p.left() - p.right());
        return p.top() + p.bottom() + (m_child ? m_child->height(context, inner) : 0);
    }

    double naturalWidth(const LayoutContext& context) const override
    {
        if (m_style.width)
            return *m_style.width;
        const QMarginsF& p = m_style.padding;
        return p.left() + p.right() + (m_child ? m_child->naturalWidth(context) : 0);
    }

    // Centred in the width given, its child clipped to it where the child does not stay inside.
    bool staysInside(const LayoutContext&, double) const override { return true; }

    void paint(PaintContext& context, const QRectF& given) const override
    {
        const double w = boxWidth(given.width());
        // The height is asked for with the full width given, because height applies the box's own
        // width itself.
        const QRectF rect(
            given.left() + (given.width() - w) / 2, given.top(), w, height(context.layout, given.width()));
        const QRectF inner = rect.marginsRemoved(m_style.padding);
        const double innerWidth = qMax(0.0, inner.width());
        const double childHeight = m_child ? m_child->height(context.layout, innerWidth) : 0;
        // Clipping is needed when the child is higher than the room inside the padding or can't
        // promise to keep to its width.
        const bool clipped = m_child
            && (childHeight > inner.height() + layoutEpsilon || !m_child->staysInside(context.layout, innerWidth));
        const bool outlined = m_style.fill.isValid() || m_style.borderWidth > 0;
        // A plain padded child is painted as it is: no painter state to save, which the PDF would repeat.
        if (!clipped && !outlined && m_style.opacity == 1) {
            if (m_child)
                m_child->paint(context, QRectF(inner.left(), inner.top(), inner.width(), childHeight));
            return;
        }
        QPainter& painter = context.painter;
        painter.save();
        // Multiplied with the opacity already set, so nested boxes combine: 0.5 inside 0.5 paints
        // at 0.25.
        painter.setOpacity(painter.opacity() * m_style.opacity);
        const double k = context.layout.scale;
        if (outlined) {
            // A pen draws half its width to each side of the path. Moving the path in by half the
            // border, 1 point for a border of 2, puts the outer edge of the stroke on the edge of
            // the box.
            const double inset = m_style.borderWidth / 2;
            const QRectF outline = context.toDevice(rect.adjusted(inset, inset, -inset, -inset));
            painter.setPen(
                m_style.borderWidth > 0 ? QPen(m_style.borderColor, m_style.borderWidth * k) : QPen(Qt::NoPen));
            painter.setBrush(m_style.fill.isValid() ? QBrush(m_style.fill) : QBrush(Qt::NoBrush));
            painter.setRenderHint(QPainter::Antialiasing);
            if (m_style.radius > 0)
                painter.drawRoundedRect(outline, m_style.radius * k, m_style.radius * k);
            else
                painter.drawRect(outline);
        }
        if (m_child) {
            // The clip is the whole box, padding included, and is intersected so that it can't
            // widen the clip of the page or of an outer box.
            if (clipped)
                painter.setClipRect(context.toDevice(rect), Qt::IntersectClip);
            m_child->paint(context, QRectF(inner.left(), inner.top(), inner.width(), childHeight));
        }
        painter.restore();
    }

private:
    double boxWidth(double given) const { return m_style.width ? qMin(*m_style.width, given) : given; }

    Block m_child;
    BoxStyle m_style;
};

// Keeps its height even when the width given is narrower than its own; the picture then shrinks
// within that area.
class ImageBlock final : public PdfBlock {
public:
    ImageBlock(QImage picture, double width, double height)
        : m_picture(std::move(picture))
        , m_width(width)
        , m_height(height)
    {
    }
    double height(const LayoutContext&, double) const override { return m_height; }
    double naturalWidth(const LayoutContext&) const override { return m_width; }
    bool staysInside(const LayoutContext&, double) const override { return true; }
    void paint(PaintContext& context, const QRectF& given) const override
    {
        if (m_picture.isNull())
            return;
        const QRectF area(given.left() + (given.width() - qMin(m_width, given.width())) / 2, given.top(),
            qMin(m_width, given.width()), m_height);
        // Only the proportions of the pixel size matter. A picture of 400 by 200 in an area of 100
        // by 100 becomes 100 by 50 and is moved down by 25.
        const QSizeF fitted = QSizeF(m_picture.size()).scaled(area.size(), Qt::KeepAspectRatio);
        const QRectF target(area.left() + (area.width() - fitted.width()) / 2,
            area.top() + (area.height() - fitted.height()) / 2, fitted.width(), fitted.height());
        context.painter.setRenderHint(QPainter::SmoothPixmapTransform);
        context.painter.drawImage(context.toDevice(target), m_picture);
    }

private:
    QImage m_picture;
    double m_width;
    double m_height;
};

// Fills lines from left to right and starts a new one when the next child doesn't fit. It leaves
// staysInside at false, so a box around it clips.
class WrapBlock final : public PdfBlock {
public:
    WrapBlock(QList<Block> children, double spacing, double lineSpacing)
        : m_children(std::move(children))
        , m_spacing(spacing)
        , m_lineSpacing(lineSpacing)
    {
    }

    double height(const LayoutContext& context, double width) const override
    {
        // Items on one line differ in height, so the lowest bottom edge is taken over all of them;
        // without children the height is 0.
        double bottom = 0;
        for (const Placed& item : place(context, width))
            bottom = qMax(bottom, item.rect.bottom());
        return bottom;
    }

    void paint(PaintContext& context, const QRectF& rect) const override
    {
        for (const Placed& item : place(context.layout, rect.width()))
            item.block->paint(context, item.rect.translated(rect.topLeft()));
    }

private:
    struct Placed {
        Block block;
        QRectF rect;
    };

    // With a width of 100, a spacing of 5 and three children of 40, the first two start at 0 and
    // 45; the third would reach from 90 to 130 and goes to the next line.
    QList<Placed> place(const LayoutContext& context, double width) const
    {
        QList<Placed> placed;
        double x = 0;
        double y = 0;
        double lineHeight = 0;
        for (const Block& child : m_children) {
            const double w = qMin(width, child->naturalWidth(context));
            // The check for x keeps the first child of a line where it is, as wrapping it would
            // only leave an empty line above.
            if (x > 0 && x + w > width + layoutEpsilon) {
                y += lineHeight + m_lineSpacing;
                x = 0;
                lineHeight = 0;
            }
            const double h = child->height(context, w);
            placed.append({child, QRectF(x, y, w, h)});
            lineHeight = qMax(lineHeight, h);
            x += w + m_spacing;
        }
        return placed;
    }

    QList<Block> m_children;
    double m_spacing;
    double m_lineSpacing;
};

} // namespace

// With a width of 200, fixed 150, natural 90 and one flex with a minimum of 40, 160 points remain
// for the first two, which shrink by two thirds to 100 and 60; the flex takes 40.
QList<double> resolveWidths(const QList<Width>& specs, const QList<double>& naturalWidths, double width, double minFlex)
{
    width = qMax(0.0, width);
    QList<double> widths(specs.size(), 0.0);
    double claimed = 0;
    double weights = 0;
    qsizetype flexCount = 0;
    for (qsizetype i = 0; i < specs.size(); ++i) {
        if (specs[i].kind == Width::Kind::flex) {
            weights += qMax(0.0, specs[i].value);
            ++flexCount;
            continue;
        }
        // A missing natural width reads as 0, and negative widths are raised to 0.
        widths[i] = qMax(0.0, specs[i].kind == Width::Kind::fixed ? specs[i].value : naturalWidths.value(i));
        claimed += widths[i];
    }
    const double reserved = qMin(width, qMax(0.0, minFlex) * double(flexCount));
    if (claimed > width - reserved) {
        const double factor = claimed > 0 ? (width - reserved) / claimed : 0;
        // Flex entries are still 0 here, so scaling the whole list leaves them alone.
        for (qsizetype i = 0; i < specs.size(); ++i)
            widths[i] *= factor;
        claimed = width - reserved;
    }
    const double spare = width - claimed;
    // Flex widths by weight; a width that would fall under the minimum takes it, and the others share the rest.
    const double floor = flexCount > 0 ? reserved / double(flexCount) : 0;
    QList<bool> floored(specs.size(), false);
    double left = spare;
    // Fixing one width at the minimum takes more than its share and lowers the others, so the
    // check repeats until a round changes nothing. For 100 points, weights 1 and 9 and a minimum
    // of 20, the first share of 10 is raised to 20 and the second gets the remaining 80.
    for (bool changed = true; changed && weights > 0;) {
        changed = false;
        for (qsizetype i = 0; i < specs.size(); ++i) {
            if (specs[i].kind != Width::Kind::flex || floored[i])
                continue;
            if (left * qMax(0.0, specs[i].value) / weights < floor) {
                floored[i] = true;
                left -= floor;
                weights -= qMax(0.0, specs[i].value);
                changed = true;
            }
        }
    }
    for (qsizetype i = 0; i < specs.size(); ++i) {
        if (specs[i].kind != Width::Kind::flex)
            continue;
        widths[i] = floored[i] ? floor : (weights > 0 ? qMax(0.0, left) * qMax(0.0, specs[i].value) / weights : 0);
    }
    return widths;
}

Block text(QString content, TextStyle style)
{
    return std::make_shared<TextBlock>(std::move(content), std::move(style));
}

Block spacer(double height)
{
    return std::make_shared<SpacerBlock>(height);
}

Block rule(double thickness, QColor color)
{
    return std::make_shared<RuleBlock>(thickness, color);
}

Block column(QList<Block> children)
{
    return std::make_shared<ColumnBlock>(std::move(children));
}

Block row(QList<RowChild> children, double spacing, VAlign align)
{
    return std::make_shared<RowBlock>(std::move(children), spacing, align);
}

Block box(Block child, BoxStyle style)
{
    return std::make_shared<BoxBlock>(std::move(child), std::move(style));
}

Block image(QImage picture, double width, double height)
{
    return std::make_shared<ImageBlock>(std::move(picture), width, height);
}

Block wrap(QList<Block> children, double spacing, double lineSpacing)
{
    return std::make_shared<WrapBlock>(std::move(children), spacing, lineSpacing);
}

} // namespace quillora::print
