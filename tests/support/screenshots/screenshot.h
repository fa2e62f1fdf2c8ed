#pragma once

#include <QImage>
#include <QList>
#include <QString>

#include <utility>

class QWidget;

namespace quillora::testing {

// The folder that keeps the screenshots of one area ("bootstrap"): $QUILLORA_TEST_ARTIFACTS/<area> when the
// variable is set, else test-artifacts/<area> in the build folder. Created when missing.
QString artifactFolder(const QString& area);

// Why `widget` is not what a person sees in a window (not shown, its window not shown or not exposed, or
// its own or a shown child's updates disabled), or an empty text when it is.
QString whyNotOnScreen(const QWidget* widget);

// What `widget` shows now, at one image pixel per logical pixel. Fails the running test, and gives a null
// image, when no window shows the widget.
QImage grabWidget(QWidget* widget);

// Writes `image` as <area folder>/<name>.png; the file's path, or an empty text when it could not be written.
QString keepScreenshot(const QImage& image, const QString& area, const QString& name);

// The rows of a data-driven screenshot test of a page: the columns "width" (int), "french" and "dark" (bool),
// and the rows "wide-en", "wide-fr" (1280 wide), "narrow-en" and "narrow-fr" (420 wide) in the light theme,
// then the same four ending in "-dark" in the dark theme (see RowTheme in support/legibility).
void addPageScreenshotRows();
// The same rows for each view of a page, with the column "view" (int, the view's number) and the row names
// starting with the view's name ("timetable-wide-en").
void addPageScreenshotRows(const QList<std::pair<QString, int>>& views);

// How many different colours the image holds, counting up to `limit`: a blank or single-colour picture gives 1.
int distinctColours(const QImage& image, int limit = 64);

} // namespace quillora::testing
