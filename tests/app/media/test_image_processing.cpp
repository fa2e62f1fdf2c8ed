// Preparing an avatar: the centred square of a large photo at 512 and 96 pixels, a small one scaled up, the
// same result off the UI thread, the 25 MiB limit checked before decoding, and bytes that are no picture.
#include "media_fixture.h"

#include "data/media/image_processing.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;
using namespace quillora::media;
using namespace quillora::media::testing;

namespace {

QByteArray encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

// A picture whose centred square is red and whose sides outside it are blue.
QByteArray centredRed(int width, int height, const char* format = "JPEG")
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const int side = std::min(width, height);
    QPainter(&image).fillRect((width - side) / 2, (height - side) / 2, side, side, Qt::red);
    return encode(image, format);
}

QImage decoded(const QByteArray& jpeg)
{
    return QImage::fromData(jpeg, "JPEG");
}

bool isRed(QRgb pixel)
{
    return qRed(pixel) > 200 && qBlue(pixel) < 60 && qGreen(pixel) < 60;
}

} // namespace

class TestImageProcessing : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void squaresOfTheCentre_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("4000 x 3000, prepared off the UI thread") << 4000 << 3000;
        QTest::newRow("3000 x 4000") << 3000 << 4000;
        QTest::newRow("300 x 300, scaled up") << 300 << 300;
        QTest::newRow("301 x 200, an odd leftover") << 301 << 200;
    }
    void squaresOfTheCentre()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        const QByteArray source = centredRed(width, height);
        QCOMPARE(ImageProcessing::probe(source), std::optional<QSize>(QSize(width, height)));

        const ProcessedImage prepared = run(ImageProcessing::prepareAvatar(source));
        const QImage full = decoded(prepared.full);
        const QImage thumb = decoded(prepared.thumbnail);
        QCOMPARE(full.size(), QSize(512, 512));
        QCOMPARE(thumb.size(), QSize(96, 96));
        for (const QImage& image : {full, thumb}) {
            const int edge = image.width() - 4;
            for (const QPoint corner : {QPoint(3, 3), QPoint(edge, 3), QPoint(3, edge), QPoint(edge, edge)})
                QVERIFY2(isRed(image.pixel(corner)), qPrintable(u"not red at %1,%2"_s.arg(corner.x()).arg(corner.y())));
        }
        QCOMPARE(prepared.hash,
            QString::fromLatin1(QCryptographicHash::hash(prepared.full, QCryptographicHash::Sha256).toHex().left(16)));

        const ProcessedImage here = ImageProcessing::prepareAvatarNow(source);
        QCOMPARE(here.full, prepared.full);
        QCOMPARE(here.thumbnail, prepared.thumbnail);
        QCOMPARE(here.hash, prepared.hash);
    }

    void theSizeLimitComesBeforeDecoding()
    {
        QByteArray limit = centredRed(64, 48);
        limit.append(QByteArray(ImageProcessing::kMaxInputBytes - limit.size(), '\0'));
        QCOMPARE(limit.size(), 26214400);
        QCOMPARE(decoded(run(ImageProcessing::prepareAvatar(limit)).full).size(), QSize(512, 512));

        // One byte more is refused before anything is decoded: bytes that are no picture at all say so too.
        const QByteArray over(26214401, 'x');
        QVERIFY_THROWS_EXCEPTION(ImageTooLargeException, run(ImageProcessing::prepareAvatar(over)));
    }

    void bytesThatAreNoPicture()
    {
        const QByteArray text = "Name,Class\nAda,Form 1 A\n";
        QCOMPARE(ImageProcessing::probe(text), std::nullopt);
        QVERIFY_THROWS_EXCEPTION(UnsupportedImageException, run(ImageProcessing::prepareAvatar(text)));
        QVERIFY_THROWS_EXCEPTION(UnsupportedImageException, run(ImageProcessing::prepareAvatar(QByteArray())));
    }

    void aStripTooThinToScaleIsRefused()
    {
        // Scaled so that its 1-pixel side becomes 512, a 1 x 40,000 strip would need 20 million pixels per column.
        const QByteArray strip = encode(QImage(1, 40000, QImage::Format_RGB32), "PNG");
        QVERIFY(ImageProcessing::probe(strip).has_value());
        QVERIFY_THROWS_EXCEPTION(ImageTooLargeException, run(ImageProcessing::prepareAvatar(strip)));
    }
};

QObject* createImageProcessingTest()
{
    return new TestImageProcessing;
}

#include "test_image_processing.moc"
