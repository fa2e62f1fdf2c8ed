#include "support/screenshots/screenshot.h"

#include <QDir>
#include <QPixmap>
#include <QSet>
#include <QWidget>

namespace quillora::testing {

QString artifactFolder(const QString& area)
{
    const QString root = qEnvironmentVariableIsEmpty("QUILLORA_TEST_ARTIFACTS")
        ? QStringLiteral(QUILLORA_DEFAULT_TEST_ARTIFACTS)
        : qEnvironmentVariable("QUILLORA_TEST_ARTIFACTS");
    const QString folder = QDir(root).filePath(area);
    QDir().mkpath(folder);
    return folder;
}

QImage grabWidget(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image);
    return image;
}

QString keepScreenshot(const QImage& image, const QString& area, const QString& name)
{
    const QString path = QDir(artifactFolder(area)).filePath(name + QStringLiteral(".png"));
    return image.save(path, "PNG") ? path : QString();
}

int distinctColours(const QImage& image, int limit)
{
    QSet<QRgb> colours;
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < pixels.height(); y += 2) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); x += 2) {
            colours.insert(line[x]);
            if (colours.size() >= limit)
                return limit;
        }
    }
    return int(colours.size());
}

} // namespace quillora::testing
