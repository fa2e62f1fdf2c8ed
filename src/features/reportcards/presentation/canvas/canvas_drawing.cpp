/*
 * Measures print blocks at a fixed high resolution and paints them on screen through an
 * intermediate image. Measuring and painting share one layout context per thread, so a block keeps
 * the same line breaks at every zoom.
 */
#include "features/reportcards/presentation/canvas/canvas_drawing.h"

#include "core/print/pdf_theme.h"

#include <QImage>
#include <QPainter>

namespace quillora::reportcards::canvas {

namespace {

constexpr int resolution = 1200;

} // namespace

const print::LayoutContext& screenLayout()
{
    // One pixel is enough, as the image only supplies its resolution. The context keeps its
    // address, so both live as long as the thread.
    thread_local QImage measuring = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.setDotsPerMeterX(qRound(resolution / 0.0254));
        image.setDotsPerMeterY(qRound(resolution / 0.0254));
        return image;
    }();
    thread_local const print::LayoutContext context {&measuring, resolution / 72.0, print::pdfThemeNow()};
    return context;
}

double unitsHigh(const print::Block& block, double width)
{
    return block ? block->height(screenLayout(), width) : 0;
}

void paintBlock(QPainter& painter, const print::Block& block, const QRectF& rect, double zoom)
{
    if (!block || rect.isEmpty() || zoom <= 0)
        return;
    // Text takes its size from the device it is painted on, so the block is painted on an image of the
    // measuring resolution, scaled down to the screen's pixels, and the image put on the painter.
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    // 500 by 100 units at zoom 1.5 and ratio 2 need 1500 by 300 pixels.
    const QSize pixels = (rect.size() * zoom * ratio).toSize().expandedTo(QSize(1, 1));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDotsPerMeterX(qRound(resolution / 0.0254));
    image.setDotsPerMeterY(qRound(resolution / 0.0254));
    {
        const print::LayoutContext& layout = screenLayout();
        QPainter onImage(&image);
        onImage.setRenderHint(QPainter::Antialiasing);
        onImage.setRenderHint(QPainter::TextAntialiasing);
        onImage.setRenderHint(QPainter::SmoothPixmapTransform);
        // The layout scale is 1200 / 72, about 16.67, so a zoom of 1.5 at ratio 2 scales by 0.18.
        onImage.scale(zoom * ratio / layout.scale, zoom * ratio / layout.scale);
        print::PaintContext context {onImage, layout};
        block->paint(context, QRectF(QPointF(0, 0), rect.size()));
    }
    // Set after painting, which works in raw pixels.
    image.setDevicePixelRatio(ratio);
    painter.save();
    // Undoes the caller's zoom, which the image already contains.
    painter.scale(1 / zoom, 1 / zoom);
    painter.drawImage(rect.topLeft() * zoom, image);
    painter.restore();
}

} // namespace quillora::reportcards::canvas
