/*
 * Paints what lies behind and around the content of a page: a filled sheet with an optional
 * pattern, a border, and a faint centred image. The three paint functions share no state, and each
 * restores the painter settings it changes. paintPaper fills the whole page, so it has to run
 * before the others or it would paint over them. Pattern points pass through one helper that flips
 * the vertical axis when the origin is at the bottom, so the loops are written once for both
 * origins.
 */
#include "features/reportcards/data/pdf/page_decoration.h"

#include "features/reportcards/data/pdf/card_render.h"

#include <QPainter>
#include <QPainterPath>

namespace quillora::reportcards::pdf {

using domain::templates::PageBorder;
using domain::templates::PagePattern;

namespace {

constexpr double step = 14;

// A point of the pattern's space (origin bottom-left in PDF space, top-left on screen) on the painter.
QPointF at(QSizeF page, double x, double y, PatternOrigin origin)
{
    // On a page 842 high, y = 14 lands at 828 with a bottom origin and stays 14 otherwise.
    return {x, origin == PatternOrigin::bottom ? page.height() - y : y};
}

void diamond(QPainterPath& path, QPointF centre)
{
    constexpr double r = 2.4;
    path.moveTo(centre + QPointF(0, -r));
    path.lineTo(centre + QPointF(r, 0));
    path.lineTo(centre + QPointF(0, r));
    path.lineTo(centre + QPointF(-r, 0));
    path.closeSubpath();
}

} // namespace

void paintPaper(QPainter& painter, QSizeF page, const domain::templates::TemplateStyle& style, PatternOrigin origin)
{
    const double w = page.width();
    const double h = page.height();
    painter.fillRect(QRectF(0, 0, w, h), hexColour(style.pageColor));
    if (style.pattern == PagePattern::none)
        return;
    const QColor colour = hexColour(style.patternColor);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    if (style.pattern == PagePattern::dots) {
        // Half a step in from the edge, so dots sit at 7, 21, 35 and none is cut by the near
        // edges.
        for (double x = step / 2; x < w; x += step) {
            for (double y = step / 2; y < h; y += step)
                path.addEllipse(at(page, x, y, origin), 0.7, 0.7);
        }
        painter.fillPath(path, colour);
        painter.restore();
        return;
    }
    if (style.pattern == PagePattern::lines || style.pattern == PagePattern::grid) {
        for (double y = step; y < h; y += step) {
            path.moveTo(at(page, 0, y, origin));
            path.lineTo(at(page, w, y, origin));
        }
    }
    if (style.pattern == PagePattern::grid) {
        for (double x = step; x < w; x += step) {
            path.moveTo(at(page, x, 0, origin));
            path.lineTo(at(page, x, h, origin));
        }
    }
    if (style.pattern == PagePattern::diagonal) {
        // Each line moves sideways by the page height, which makes it 45 degrees. Starting at -h
        // is needed to fill the corner that lines beginning on the page would miss.
        for (double x0 = -h; x0 < w; x0 += step) {
            path.moveTo(at(page, x0, 0, origin));
            path.lineTo(at(page, x0 + h, h, origin));
        }
    }
    painter.strokePath(path, QPen(colour, 0.4));
    painter.restore();
}

void paintBorder(QPainter& painter, QSizeF page, PageBorder border, const QColor& colour, PatternOrigin origin)
{
    const double w = page.width();
    const double h = page.height();
    const auto frame = [&](double inset, double width) {
        painter.setPen(QPen(colour, width));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(inset, inset, w - 2 * inset, h - 2 * inset));
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    switch (border) {
    case PageBorder::none:
        break;
    case PageBorder::single:
        frame(12, 0.8);
        break;
    case PageBorder::double_:
        frame(10, 1.4);
        frame(14, 0.5);
        break;
    case PageBorder::ornate: {
        frame(8, 1.2);
        frame(20, 0.6);
        QPainterPath diamonds;
        // The centres at 14 lie midway between the frames at 8 and 20. Diamonds are 4.8 across, so
        // a spacing of 9 leaves 4.2 between them.
        for (double x = 14; x <= w - 14; x += 9) {
            diamond(diamonds, at(page, x, 14, origin));
            diamond(diamonds, at(page, x, h - 14, origin));
        }
        // Starts and stops one spacing inside the rows above, which already hold the corners, so
        // no diamond is drawn over another there.
        for (double y = 23; y <= h - 23; y += 9) {
            diamond(diamonds, at(page, 14, y, origin));
            diamond(diamonds, at(page, w - 14, y, origin));
        }
        painter.fillPath(diamonds, colour);
        break;
    }
    }
    painter.restore();
}

void paintWatermark(QPainter& painter, QSizeF page, const QImage& badge)
{
    if (badge.isNull())
        return;
    // Fits the longer side to 360 and keeps the proportions, enlarging small images too: 800 by
    // 400 becomes 360 by 180.
    const QSizeF fitted = QSizeF(badge.size()).scaled(QSizeF(360, 360), Qt::KeepAspectRatio);
    painter.save();
    painter.setOpacity(0.08);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF((page.width() - fitted.width()) / 2, (page.height() - fitted.height()) / 2, fitted.width(),
                          fitted.height()),
        badge);
    painter.restore();
}

} // namespace quillora::reportcards::pdf
