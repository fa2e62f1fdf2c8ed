#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

namespace quillora::media {

// A picture over 25 MiB, or one whose pixels at the size it is decoded to would not fit in memory.
class ImageTooLargeException : public std::exception {
public:
    const char* what() const noexcept override { return "The picture is too large"; }
};

// Bytes that are not a picture this device can decode.
class UnsupportedImageException : public std::exception {
public:
    const char* what() const noexcept override { return "The file is not a supported picture"; }
};

// A prepared avatar: two square JPEGs and a short hash that names them.
struct ProcessedImage {
    QByteArray full; // 512 x 512
    QByteArray thumbnail; // 96 x 96
    QString hash; // the first 16 lower-case hexadecimal digits of the SHA-256 of `full`
};

// Turns a picked picture into the square JPEGs of an avatar.
class ImageProcessing {
public:
    static constexpr qint64 kMaxInputBytes = 25 * 1024 * 1024;
    static constexpr int kFullSide = 512;
    static constexpr int kFullQuality = 82;
    static constexpr int kThumbSide = 96;
    static constexpr int kThumbQuality = 75;
    // Pictures of more pixels than this are prepared off the UI thread.
    static constexpr qint64 kLargePixels = 1024 * 1024;

    // The width and height the picture's header gives, without decoding it; none when the bytes are no picture.
    static std::optional<QSize> probe(const QByteArray& bytes);

    // The full picture and the thumbnail of the centred square, and the hash. Throws ImageTooLargeException above
    // 25 MiB (before any decoding) and UnsupportedImageException for bytes that are not a decodable picture.
    // A large picture is decoded, cropped and encoded on a worker thread; the result is the same.
    static QCoro::Task<ProcessedImage> prepareAvatar(QByteArray bytes);
    // The same, on the calling thread.
    static ProcessedImage prepareAvatarNow(const QByteArray& bytes);

    // The centred square of the picture as a side x side JPEG of that quality. The picture is decoded directly
    // at the size the square is cut from, never at its full resolution.
    static QByteArray square(const QByteArray& bytes, int side, int quality);
};

} // namespace quillora::media
