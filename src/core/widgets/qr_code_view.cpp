/*
 * Encodes the text once, at construction, into an image of one pixel per module. Painting only
 * enlarges that image by a whole factor and centres it.
 */
#include "core/widgets/qr_code_view.h"

#include <QPainter>

#include <qrencode.h>

#include <memory>

namespace quillora::widgets {

namespace {

constexpr int quietZone = 4;

} // namespace

QrCodeView::QrCodeView(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_image(encode(text))
{
    setObjectName(QStringLiteral("qr_code"));
    setMinimumSize(120, 120);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QImage QrCodeView::encode(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code)
        return {};
    const int width = code->width;
    QImage image(width + 2 * quietZone, width + 2 * quietZone, QImage::Format_Mono);
    // Index 0 is white and 1 is black, so fill(0) also lays down the quiet zone.
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    image.fill(0);
    for (int y = 0; y < width; ++y) {
        for (int x = 0; x < width; ++x) {
            // Only the lowest bit of a libqrencode module byte tells black from white.
            if (code->data[y * width + x] & 1)
                image.setPixel(x + quietZone, y + quietZone, 1);
        }
    }
    return image;
}

void QrCodeView::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    const int side = std::min(width(), height());
    // A 21 module symbol makes a 29 pixel image, so a side of 180 gives scale 6 and 174 drawn
    // pixels. The scale never drops below 1, so a smaller widget clips the code.
    const int scale = std::max(1, side / m_image.width());
    const int drawn = scale * m_image.width();
    const QRect target((width() - drawn) / 2, (height() - drawn) / 2, drawn, drawn);
    painter.drawImage(target, m_image);
}

} // namespace quillora::widgets
