/*
 * Implements drawing blocks that are asked for a height at a given width and are then painted into
 * a rectangle. Rectangles stay in layout units until something is drawn, when toDevice and the
 * layout scale turn them into painter units. The wrapping blocks arrange and paint their children,
 * while the picture and mark blocks draw themselves. Factory functions hide the classes and return
 * them as shared blocks. The picture loaders answer with a null image for bytes they cannot use,
 * and the picture blocks test for that before drawing.
 */
#include "features/reportcards/data/pdf/card_blocks.h"

#include <QMutex>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quillora::reportcards::pdf {
namespace {

using print::Block;
using print::LayoutContext;
using print::PaintContext;

class PlacedBlock final : public print::PdfBlock {
public:
    // The clamp keeps the fraction between 0 and 1: 150 percent becomes the full width and a
    // negative percentage becomes no width.
    PlacedBlock(Block child, double percent, double offsetX, Placement placement)
        : m_child(std::move(child))
        , m_fraction(std::clamp(percent, 0.0, 100.0) / 100)
        , m_offsetX(offsetX)
        , m_placement(placement)
    {
    }
    double height(const LayoutContext& context, double width) const override
    {
        // The child is measured at the narrowed width, the same one paint gives it; otherwise
        // wrapped content could need more height than was reserved.
        return m_child->height(context, width * m_fraction);
    }
    bool staysInside(const LayoutContext& context, double width) const override
    {
        // The shift is not part of any measured size, so a block with an offset cannot promise to
        // stay inside its rectangle.
        return m_offsetX == 0 && m_child->staysInside(context, width * m_fraction);
    }
    void paint(PaintContext& context, const QRectF& rect) const override
    {
        const double w = rect.width() * m_fraction;
        double x = rect.left();
        if (m_placement == Placement::center)
            x += (rect.width() - w) / 2;
        else if (m_placement == Placement::right)
            x += rect.width() - w;
        // In a rectangle 500 wide, a child at 60 percent is 300 wide and starts 0, 100 or 200 from
        // the left edge for left, center and right. The offset is added last and changes neither
        // width nor height.
        m_child->paint(context, QRectF(x + m_offsetX, rect.top(), w, m_child->height(context.layout, w)));
    }

private:
    Block m_child;
    double m_fraction;
    double m_offsetX;
    Placement m_placement;
};

class LayeredBlock final : public print::PdfBlock {
public:
    explicit LayeredBlock(QList<Block> children)
        : m_children(std::move(children))
    {
    }
    double height(const LayoutContext& context, double width) const override
    {
        // Starting from 0 gives an empty list no height.
        double tallest = 0;
        for (const Block& child : m_children)
            tallest = qMax(tallest, child->height(context, width));
        return tallest;
    }
    void paint(PaintContext& context, const QRectF& rect) const override
    {
        for (const Block& child : m_children)
            child->paint(context, rect);
    }
    bool staysInside(const LayoutContext& context, double width) const override
    {
        // One child that may leave the rectangle is enough to make the whole stack answer false.
        return std::all_of(m_children.cbegin(), m_children.cend(),
            [&](const Block& child) { return child->staysInside(context, width); });
    }

private:
    QList<Block> m_children;
};

// Reports a fixed height whatever the children need, and shares out the real rectangle only while
// painting.
class FillColumnBlock final : public print::PdfBlock {
public:
    FillColumnBlock(QList<Block> children, qsizetype stretch, double height)
        : m_children(std::move(children))
        , m_stretch(stretch)
        , m_height(height)
    {
    }
    double height(const LayoutContext&, double) const override { return m_height; }
    void paint(PaintContext& context, const QRectF& rect) const override
    {
        // Two passes are needed: the stretched child's height is known only after all the others
        // have been measured.
        QList<double> heights;
        double fixed = 0;
        for (qsizetype i = 0; i < m_children.size(); ++i) {
            // The stretched child counts as 0 here, so its own wish for height is ignored and
            // fixed holds just the others.
            heights.append(i == m_stretch ? 0 : m_children[i]->height(context.layout, rect.width()));
            fixed += heights.back();
        }
        // In a rectangle 700 high with 250 taken by the others, the stretched child gets 450. If
        // the others already exceed the rectangle it gets 0, not a negative height. An index
        // outside the list stretches nothing.
        if (m_stretch >= 0 && m_stretch < heights.size())
            heights[m_stretch] = qMax(0.0, rect.height() - fixed);
        double y = rect.top();
        for (qsizetype i = 0; i < m_children.size(); ++i) {
            m_children[i]->paint(context, QRectF(rect.left(), y, rect.width(), heights[i]));
            y += heights[i];
        }
    }

private:
    QList<Block> m_children;
    qsizetype m_stretch;
    double m_height;
};

class FittedImageBlock final : public print::PdfBlock {
public:
    FittedImageBlock(QImage picture, double opacity)
        : m_picture(std::move(picture))
        , m_opacity(opacity)
    {
    }
    // With no height of its own, the picture shows only where a parent supplies one, as a layered
    // sibling or the stretched place of a FillColumnBlock does.
    double height(const LayoutContext&, double) const override { return 0; }
    void paint(PaintContext& context, const QRectF& rect) const override
    {
        if (m_picture.isNull() || rect.width() <= 0 || rect.height() <= 0)
            return;
        // A 400 by 200 picture in a 100 by 100 rectangle becomes 100 by 50, with 25 left free
        // above and below.
        const QSizeF fitted = QSizeF(m_picture.size()).scaled(rect.size(), Qt::KeepAspectRatio);
        const QRectF target(rect.left() + (rect.width() - fitted.width()) / 2,
            rect.top() + (rect.height() - fitted.height()) / 2, fitted.width(), fitted.height());
        QPainter& painter = context.painter;
        painter.save();
        // Multiplying keeps an opacity already set on the painter: 0.5 under 0.5 draws at 0.25.
        painter.setOpacity(painter.opacity() * m_opacity);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(context.toDevice(target), m_picture);
        painter.restore();
    }

private:
    QImage m_picture;
    double m_opacity;
};

class PhotoBlock final : public print::PdfBlock {
public:
    PhotoBlock(QImage picture, double width, double height, PhotoShape shape, std::optional<QColor> frame,
        std::optional<QColor> fill)
        : m_picture(std::move(picture))
        , m_width(width)
        , m_height(height)
        , m_shape(shape)
        , m_frame(frame)
        , m_fill(fill)
    {
    }
    double height(const LayoutContext&, double) const override { return m_height; }
    double naturalWidth(const LayoutContext&) const override { return m_width; }
    void paint(PaintContext& context, const QRectF& given) const override
    {
        // A rectangle narrower than the photo narrows the box but not its height. The box is in
        // painter units from here on, so the corner radius and the pen width below are multiplied
        // by the scale.
        const QRectF box = context.toDevice(QRectF(given.left(), given.top(), qMin(m_width, given.width()), m_height));
        const double k = context.layout.scale;
        QPainterPath outline;
        if (m_shape == PhotoShape::circle)
            outline.addEllipse(box);
        else if (m_shape == PhotoShape::rounded)
            outline.addRoundedRect(box, 8 * k, 8 * k);
        else
            outline.addRect(box);
        QPainter& painter = context.painter;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_fill)
            painter.fillPath(outline, *m_fill);
        if (!m_picture.isNull()) {
            // This inner save confines the clip to the picture. Without its restore, the frame
            // would lose the half of its stroke that lies outside the outline.
            painter.save();
            painter.setClipPath(outline, Qt::IntersectClip);
            // A 300 by 400 picture covering a 60 by 60 box becomes 60 by 80; once centred, 10 is
            // cut off at the top and at the bottom.
            const QSizeF cover = QSizeF(m_picture.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRectF(box.center().x() - cover.width() / 2, box.center().y() - cover.height() / 2,
                                  cover.width(), cover.height()),
                m_picture);
            painter.restore();
        }
        // The frame is drawn last so that the picture does not cover the inner half of its line.
        if (m_frame) {
            painter.setPen(QPen(*m_frame, 0.8 * k));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(outline);
        }
        painter.restore();
    }

private:
    QImage m_picture;
    double m_width;
    double m_height;
    PhotoShape m_shape;
    std::optional<QColor> m_frame;
    std::optional<QColor> m_fill;
};

class MarkBlock final : public print::PdfBlock {
public:
    MarkBlock(Mark mark, double size, QColor colour)
        : m_mark(mark)
        , m_size(size)
        , m_colour(colour)
    {
    }
    double height(const LayoutContext&, double) const override { return m_size; }
    double naturalWidth(const LayoutContext&) const override { return m_size; }
    void paint(PaintContext& context, const QRectF& rect) const override
    {
        // paintMark works in painter units, so the size is scaled here just as toDevice converts
        // the rectangle.
        paintMark(context.painter, context.toDevice(rect), m_mark, m_size * context.layout.scale, m_colour);
    }

private:
    Mark m_mark;
    double m_size;
    QColor m_colour;
};

} // namespace

Block placed(Block child, double percent, double offsetX, Placement placement)
{
    return std::make_shared<PlacedBlock>(std::move(child), percent, offsetX, placement);
}

Block layered(QList<Block> children)
{
    return std::make_shared<LayeredBlock>(std::move(children));
}

Block fillColumn(QList<Block> children, qsizetype stretch, double height)
{
    return std::make_shared<FillColumnBlock>(std::move(children), stretch, height);
}

Block fittedImage(QImage picture, double opacity)
{
    return std::make_shared<FittedImageBlock>(std::move(picture), opacity);
}

Block photoBox(QImage picture, double width, double height, PhotoShape shape, std::optional<QColor> frame,
    std::optional<QColor> fill)
{
    return std::make_shared<PhotoBlock>(std::move(picture), width, height, shape, frame, fill);
}

QImage screenPicture(const std::optional<QByteArray>& bytes)
{
    if (!bytes || bytes->size() <= 8)
        return {};
    return QImage::fromData(*bytes);
}

void paintMark(QPainter& painter, const QRectF& rect, Mark mark, double size, const QColor& colour)
{
    // The mark is built in a square around the rectangle's centre, and every coordinate below is a
    // share of its side, so the drawing scales with size alone.
    const QRectF box(rect.center().x() - size / 2, rect.center().y() - size / 2, size, size);
    QPainterPath path;
    if (mark == Mark::shield) {
        // A heater shield: a flat top, straight sides down to half its height, curving to a point.
        const double l = box.left() + 0.18 * size;
        const double r = box.right() - 0.18 * size;
        const double t = box.top() + 0.1 * size;
        const double mid = box.top() + 0.5 * size;
        const QPointF tip(box.center().x(), box.bottom() - 0.06 * size);
        path.moveTo(l, t);
        path.lineTo(r, t);
        path.lineTo(r, mid);
        // The control point lies straight below the end of the side, so the curve leaves the side
        // without a corner.
        path.quadTo(QPointF(r, box.top() + 0.8 * size), tip);
        path.quadTo(QPointF(l, box.top() + 0.8 * size), QPointF(l, mid));
        path.closeSubpath();
    } else {
        // The head spans 0.14 to 0.50 of the height.
        path.addEllipse(QPointF(box.center().x(), box.top() + 0.32 * size), 0.18 * size, 0.18 * size);
        // Both control points lie at 0.55, so the shoulder curve peaks at 0.25 * 0.9 + 0.75 *
        // 0.55, about 0.64 of the height, clear of the head. Closing the path draws the base line.
        path.moveTo(box.left() + 0.16 * size, box.bottom() - 0.1 * size);
        path.cubicTo(QPointF(box.left() + 0.16 * size, box.top() + 0.55 * size),
            QPointF(box.right() - 0.16 * size, box.top() + 0.55 * size),
            QPointF(box.right() - 0.16 * size, box.bottom() - 0.1 * size));
        path.closeSubpath();
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 0.07 * size, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

Block markBlock(Mark mark, double size, QColor colour)
{
    return std::make_shared<MarkBlock>(mark, size, colour);
}

QImage usablePicture(const std::optional<QByteArray>& bytes)
{
    // The length test must come first, because the signature test reads bytes by index.
    if (!bytes || bytes->size() < 8)
        return {};
    // char may be signed, in which case 0x89 would read as a negative number and never match; the
    // cast prevents that.
    const auto byte = [&](int i) { return static_cast<unsigned char>(bytes->at(i)); };
    const bool png = byte(0) == 0x89 && byte(1) == 0x50 && byte(2) == 0x4E;
    const bool jpeg = byte(0) == 0xFF && byte(1) == 0xD8;
    if (!png && !jpeg)
        return {};
    // The school's badge and its signers' signatures and stamps are on every card of a class: each is decoded
    // once, and the one image is what the PDF writer embeds once for all pages.
    static QMutex guard;
    // Ordered from the most to the least recently used, and shared by all callers, hence the
    // mutex.
    static QList<std::pair<QByteArray, QImage>> recent;
    constexpr qsizetype kept = 8;
    // Held during decoding too, so two threads asking for the same new picture do not both decode
    // it.
    const QMutexLocker lock(&guard);
    for (qsizetype i = 0; i < recent.size(); ++i) {
        if (recent[i].first == *bytes) {
            // Moving a hit to the front keeps pictures in steady use from being dropped. The
            // returned QImage shares its pixels with the stored one.
            recent.move(i, 0);
            return recent.first().second;
        }
    }
    QImage decoded = QImage::fromData(*bytes);
    // A failed decode is stored as well, so broken bytes are not decoded again while they stay in
    // the list. A ninth distinct picture pushes out the one unused for longest.
    recent.prepend({*bytes, decoded});
    if (recent.size() > kept)
        recent.removeLast();
    return decoded;
}

} // namespace quillora::reportcards::pdf
