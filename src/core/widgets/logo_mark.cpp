/*
 * Draws the logo mark in three layers: a blurred shadow, a rounded square with a diagonal
 * gradient, and a cap built from polygons placed by fractions of the square. The static paint does
 * the drawing for any painter, and the widget's paintEvent calls it after applying its scale and
 * opacity. Geometry comes from the mark size alone, with shadowMargin shared by the widget's size,
 * the square's position and the shadow image, so these must change together.
 */
#include "core/widgets/logo_mark.h"

#include "core/theme/brand_colors.h"
#include "core/theme/quillora_theme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

namespace quillora::widgets {
namespace {

// Three box blurs in a row come close to a gaussian blur of the alpha channel.
void blurAlpha(QImage& alpha, int radius)
{
    if (radius < 1)
        return;
    const int w = alpha.width();
    const int h = alpha.height();
    // Holds a copy of the row or column being blurred, since results are written back in place and
    // the running sum still needs the old values.
    std::vector<int> line;
    const auto pass = [&](bool horizontal) {
        const int length = horizontal ? w : h;
        const int lines = horizontal ? h : w;
        line.resize(size_t(length));
        for (int l = 0; l < lines; ++l) {
            const auto at = [&](int i) -> uchar& { return horizontal ? alpha.scanLine(l)[i] : alpha.scanLine(i)[l]; };
            for (int i = 0; i < length; ++i)
                line[size_t(i)] = at(i);
            int sum = 0;
            // The sum for the first pixel; positions outside the image repeat the border pixel.
            for (int i = -radius; i <= radius; ++i)
                sum += line[size_t(qBound(0, i, length - 1))];
            for (int i = 0; i < length; ++i) {
                at(i) = uchar(sum / (2 * radius + 1));
                sum += line[size_t(qMin(i + radius + 1, length - 1))] - line[size_t(qMax(i - radius, 0))];
            }
        }
    };
    for (int round = 0; round < 3; ++round) {
        pass(true);
        pass(false);
    }
}

QImage shadowImage(double size, const QColor& color, int margin)
{
    // The pulses repaint the same shadow many times a second.
    static struct {
        // One entry shared by all marks, without a lock. The margin is not compared, so it must
        // follow from the size, as it does in paint. A pulse scales the painter and not the
        // square, and therefore still hits this entry.
        double size = 0;
        QRgb color = 0;
        QImage image;
    } last;
    if (last.size == size && last.color == color.rgba() && !last.image.isNull())
        return last.image;
    const int side = int(std::ceil(size)) + 2 * margin;
    QImage alpha(side, side, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        // The block ends this painter before blurAlpha writes to the same pixels.
        QPainter painter(&alpha);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(QRectF(margin, margin, size, size), 0.26 * size, 0.26 * size);
    }
    // For size 96 the radius is 6; three passes spread the shadow by at most 18 pixels, inside the
    // margin of 29.
    blurAlpha(alpha, qMax(1, qRound(0.22 * size / 2 / 1.7)));
    QImage shadow(side, side, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    QPainter painter(&shadow);
    painter.drawImage(0, 0, alpha);
    // SourceIn keeps the fill only where the blurred shape has coverage, which turns the alpha
    // mask into a shadow of the given colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(shadow.rect(), color);
    painter.end();
    last = {size, color.rgba(), shadow};
    return shadow;
}

void paintCap(QPainter& painter, const QRectF& r, const QColor& color)
{
    const auto at = [&r](double x, double y) { return QPointF(r.x() + x * r.width(), r.y() + y * r.height()); };
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPolygon(QPolygonF({at(0.5, 0.24), at(0.82, 0.40), at(0.5, 0.56), at(0.18, 0.40)}));
    QColor crown = color;
    crown.setAlphaF(crown.alphaF() * 0.85f);
    painter.setBrush(crown);
    painter.drawPolygon(QPolygonF({at(0.34, 0.48), at(0.66, 0.48), at(0.61, 0.66), at(0.39, 0.66)}));
    QPen cord(color, 0.045 * r.width());
    cord.setCapStyle(Qt::RoundCap);
    painter.setPen(cord);
    painter.drawLine(at(0.82, 0.40), at(0.82, 0.62));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // The circle reaches up to 0.615 of the height and so overlaps the end of the cord at 0.62.
    painter.drawEllipse(at(0.82, 0.66), 0.045 * r.width(), 0.045 * r.width());
}

} // namespace

LogoMark::LogoMark(double markSize, QWidget* parent)
    : QWidget(parent)
    , m_size(markSize)
{
    setObjectName(QStringLiteral("logoMark"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
}

int LogoMark::shadowMargin(double markSize)
{
    // Room for the shadow's downward shift (0.08) plus its blur (0.22), rounded up and used on
    // each side.
    return int(std::ceil(0.08 * markSize + 0.22 * markSize));
}

QRectF LogoMark::markRect() const
{
    const double margin = shadowMargin(m_size);
    return {margin, margin, m_size, m_size};
}

QSize LogoMark::sizeHint() const
{
    const int side = int(std::ceil(m_size)) + 2 * shadowMargin(m_size);
    return {side, side};
}

void LogoMark::setPaintScale(double scale)
{
    m_scale = scale;
    update();
}

void LogoMark::setPaintOpacity(double opacity)
{
    m_opacity = opacity;
    update();
}

void LogoMark::paint(QPainter& painter, const QRectF& square)
{
    const double s = square.width();
    const QColor primary = theme::themeColor(theme::ColorRole::primary);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    QColor shadowColor = primary;
    shadowColor.setAlphaF(0.28f);
    const int margin = shadowMargin(s);
    // The image carries its own margin, so it starts that far up and left of the square, then
    // moves down by the shadow's shift.
    painter.drawImage(square.topLeft() + QPointF(-margin, -margin + 0.08 * s), shadowImage(s, shadowColor, margin));

    QLinearGradient fill(square.topLeft(), square.bottomRight());
    fill.setColorAt(0, primary);
    fill.setColorAt(1, QColor::fromRgb(theme::brand::logoDeep));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(square, 0.26 * s, 0.26 * s);

    paintCap(painter, square, theme::themeColor(theme::ColorRole::onPrimary));
    painter.restore();
}

void LogoMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    const QRectF square = markRect();
    // Moving the centre to the origin before scaling, and back afterwards, keeps the mark centred
    // while it grows or shrinks.
    painter.translate(square.center());
    painter.scale(m_scale, m_scale);
    painter.translate(-square.center());
    paint(painter, square);
}

} // namespace quillora::widgets
