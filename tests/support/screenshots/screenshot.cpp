/*
 * Pictures widgets that are really on screen, saves the images as PNG files among the test
 * artefacts, and supplies the data rows for page screenshots. grabWidget first asks whyNotOnScreen
 * and fails the running test if there is a reason; keepScreenshot takes its folder from
 * artifactFolder. The row functions declare the columns that a test then fetches by name.
 */
#include "support/screenshots/screenshot.h"

#include <QDir>
#include <QPixmap>
#include <QSet>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace quillora::testing {

QString artifactFolder(const QString& area)
{
    // A variable that is set but empty counts as unset, and the folder compiled in is used.
    const QString root = qEnvironmentVariableIsEmpty("QUILLORA_TEST_ARTIFACTS")
        ? QStringLiteral(QUILLORA_DEFAULT_TEST_ARTIFACTS)
        : qEnvironmentVariable("QUILLORA_TEST_ARTIFACTS");
    const QString folder = QDir(root).filePath(area);
    QDir().mkpath(folder);
    return folder;
}

// Returns the first reason found, or an empty string when the widget is on screen. The window is
// checked before the widget because a hidden window makes its widgets invisible too, and the
// message should name the outer cause.
QString whyNotOnScreen(const QWidget* widget)
{
    if (!widget)
        return QStringLiteral("there is no widget");
    const QWidget* window = widget->window();
    if (!window->isVisible())
        return QStringLiteral("its window is not shown");
    if (!widget->isVisible())
        return QStringLiteral("it is hidden in its window");
    // A window is exposed only once the window system has shown it, so a grab straight after
    // show() can still end here.
    if (!window->windowHandle() || !window->windowHandle()->isExposed())
        return QStringLiteral("its window is not exposed");
    // A widget that cannot repaint shows whatever was under it, whatever it would draw off screen.
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (!w->updatesEnabled())
            return QStringLiteral("%1 has its updates disabled").arg(QString::fromLatin1(w->metaObject()->className()));
    for (const QWidget* child : widget->findChildren<QWidget*>())
        if (child->isVisible() && !child->updatesEnabled())
            return QStringLiteral("its child %1 (%2) has its updates disabled")
                .arg(QString::fromLatin1(child->metaObject()->className()), child->objectName());
    return {};
}

QImage grabWidget(QWidget* widget)
{
    // Rendering a widget off screen would picture it even where no window shows it.
    if (const QString why = whyNotOnScreen(widget); !why.isEmpty()) {
        // qFail records the failure but does not leave the test function, so the caller goes on
        // with a null image.
        QTest::qFail(qPrintable(QStringLiteral("grabbed a widget that no window shows: ") + why), __FILE__, __LINE__);
        return {};
    }
    // Sized in logical pixels, so the picture has one pixel per logical pixel whatever the
    // screen's scale.
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; what the widget leaves unpainted stays transparent.
    image.fill(Qt::transparent);
    widget->render(&image);
    return image;
}

QString keepScreenshot(const QImage& image, const QString& area, const QString& name)
{
    const QString path = QDir(artifactFolder(area)).filePath(name + QStringLiteral(".png"));
    return image.save(path, "PNG") ? path : QString();
}

// Reads every second pixel of every second row, so a 5 by 3 image gives six samples, and details
// between them are missed. Counting stops at `limit`, so a result equal to it means "at least that
// many".
int distinctColours(const QImage& image, int limit)
{
    QSet<QRgb> colours;
    // The fixed format lets each row be read as QRgb values.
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

// Gives eight rows, from "wide-en" to "narrow-fr-dark". Values must follow the order of the
// columns.
void addPageScreenshotRows()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("french");
    QTest::addColumn<bool>("dark");
    for (const bool dark : {false, true}) {
        const char* theme = dark ? "-dark" : "";
        QTest::addRow("wide-en%s", theme) << 1280 << false << dark;
        QTest::addRow("wide-fr%s", theme) << 1280 << true << dark;
        QTest::addRow("narrow-en%s", theme) << 420 << false << dark;
        QTest::addRow("narrow-fr%s", theme) << 420 << true << dark;
    }
}

void addPageScreenshotRows(const QList<std::pair<QString, int>>& views)
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("french");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("view");
    for (const auto& [name, view] : views) {
        // Held in a variable because constData() points into it throughout the calls below.
        const QByteArray prefix = name.toUtf8();
        for (const bool dark : {false, true}) {
            const char* theme = dark ? "-dark" : "";
            QTest::addRow("%s-wide-en%s", prefix.constData(), theme) << 1280 << false << dark << view;
            QTest::addRow("%s-wide-fr%s", prefix.constData(), theme) << 1280 << true << dark << view;
            QTest::addRow("%s-narrow-en%s", prefix.constData(), theme) << 420 << false << dark << view;
            QTest::addRow("%s-narrow-fr%s", prefix.constData(), theme) << 420 << true << dark << view;
        }
    }
}

} // namespace quillora::testing
