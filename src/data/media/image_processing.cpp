/*
 * Turns the bytes of a picture into centred square JPEGs. The header is probed first, so that the
 * decoding size can be computed and checked against a pixel limit before pixels are decoded; the
 * result is then cropped and encoded. Preparing an avatar does this twice from the same bytes,
 * once for each size, and hashes the larger JPEG. Large pictures take the same path on a worker
 * thread.
 */
#include "data/media/image_processing.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <cmath>
#include <variant>

namespace quillora::media {
namespace {

// What a decoded picture may hold at most: 256 MiB of RGBA pixels, the image reader's own default limit.
constexpr qint64 kMaxDecodedPixels = qint64(256) * 1024 * 1024 / 4;

// The size to decode at: the shorter side becomes `side`, the other in proportion.
QSize targetSize(const QSize& source, int side)
{
    // Both sides of `source` must be above zero, which probe() ensures. A 4000 x 3000 picture with
    // side 512 gives 683 x 512.
    if (source.width() <= source.height())
        return {side, int(std::lround(double(source.height()) * side / source.width()))};
    return {int(std::lround(double(source.width()) * side / source.height())), side};
}

// The result of a preparation on a worker thread: an exception would reach the UI thread wrapped.
using Outcome = std::variant<ProcessedImage, std::exception_ptr>;

// Keeps the exception as a value, which prepareAvatar rethrows after the await, so that its caller
// can catch the original type.
Outcome prepareCatching(const QByteArray& bytes)
{
    try {
        return ImageProcessing::prepareAvatarNow(bytes);
    } catch (...) {
        return std::current_exception();
    }
}

void checkInputSize(const QByteArray& bytes)
{
    if (bytes.size() > ImageProcessing::kMaxInputBytes)
        throw ImageTooLargeException();
}

} // namespace

std::optional<QSize> ImageProcessing::probe(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer);
    if (!reader.canRead())
        return std::nullopt;
    // Not every format can tell its size without decoding; such a picture yields an invalid size
    // and counts as unsupported.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    return size;
}

QByteArray ImageProcessing::square(const QByteArray& bytes, int side, int quality)
{
    const std::optional<QSize> source = probe(bytes);
    if (!source)
        throw UnsupportedImageException();
    // For side 512, a 100 x 30000 picture would become 512 x 153600, about 78.6 million pixels,
    // above the limit of 67,108,864.
    const QSize target = targetSize(*source, side);
    // A long, thin picture scaled to the square's side would need more memory than any photo.
    if (target.width() <= 0 || target.height() <= 0 || qint64(target.width()) * target.height() > kMaxDecodedPixels)
        throw ImageTooLargeException();

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Must be set before read(), which otherwise decodes at full resolution.
    reader.setScaledSize(target);
    QImage decoded = reader.read();
    if (decoded.isNull())
        throw UnsupportedImageException();
    decoded = std::move(decoded).convertToFormat(QImage::Format_RGBA8888);

    const int w = decoded.width();
    const int h = decoded.height();
    const int m = std::min(w, h);
    // For 683 x 512 the cut starts at x = 85, leaving out 85 columns on the left and 86 on the
    // right.
    QImage cut = decoded.copy((w - m) / 2, (h - m) / 2, m, m);
    // Applies only when the decoded picture's shorter side is not the requested one.
    if (m != side)
        cut = cut.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    QByteArray jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(cut.convertToFormat(QImage::Format_RGB888)))
        throw std::runtime_error("The picture could not be encoded as JPEG: " + writer.errorString().toStdString());
    return jpeg;
}

ProcessedImage ImageProcessing::prepareAvatarNow(const QByteArray& bytes)
{
    checkInputSize(bytes);
    ProcessedImage result;
    result.full = square(bytes, kFullSide, kFullQuality);
    result.thumbnail = square(bytes, kThumbSide, kThumbQuality);
    result.hash
        = QString::fromLatin1(QCryptographicHash::hash(result.full, QCryptographicHash::Sha256).toHex().left(16));
    return result;
}

// `bytes` is taken by value so that the coroutine owns it while suspended.
QCoro::Task<ProcessedImage> ImageProcessing::prepareAvatar(QByteArray bytes)
{
    checkInputSize(bytes);
    const std::optional<QSize> size = probe(bytes);
    // Bytes that cannot be probed stay on this thread, since square() rejects them before
    // decoding. A picture of exactly 1024 x 1024 also stays here.
    if (!size || qint64(size->width()) * size->height() <= kLargePixels)
        co_return prepareAvatarNow(bytes);
    Outcome outcome = co_await QtConcurrent::run(&prepareCatching, bytes);
    if (auto* failure = std::get_if<std::exception_ptr>(&outcome))
        std::rethrow_exception(*failure);
    co_return std::get<ProcessedImage>(std::move(outcome));
}

} // namespace quillora::media
