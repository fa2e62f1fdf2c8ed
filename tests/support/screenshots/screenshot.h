#pragma once

#include <QImage>
#include <QString>

class QWidget;

namespace quillora::testing {

// The folder that keeps the screenshots of one area ("bootstrap"): $QUILLORA_TEST_ARTIFACTS/<area> when the
// variable is set, else test-artifacts/<area> in the build folder. Created when missing.
QString artifactFolder(const QString& area);

// What `widget` shows now, at one image pixel per logical pixel.
QImage grabWidget(QWidget* widget);

// Writes `image` as <area folder>/<name>.png; the file's path, or an empty text when it could not be written.
QString keepScreenshot(const QImage& image, const QString& area, const QString& name);

// How many different colours the image holds, counting up to `limit`: a blank or single-colour picture gives 1.
int distinctColours(const QImage& image, int limit = 64);

} // namespace quillora::testing
