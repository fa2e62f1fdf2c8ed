#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

class QWidget;

namespace quillora::testing {

// The contrast ratio of two opaque colours, from 1 (the same) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);

// What a reader cannot read among the shown widgets of `root`, one line each naming the widget's object path,
// its text and the measure that fails:
// - a text that does not fit its box: a label, button, tab, header or field narrower or lower than its text
//   needs (the height for its width where it wraps), a widget placed outside its parent, a layout that holds a
//   widget at a size it no longer asks for, a text ending in "…" without its full text in a tooltip;
// - a text whose colour, against what is painted behind it in `root`'s picture, is under 4.5:1 (3:1 from
//   18 pt, or 14 pt bold), an icon or a field's or check box's outline under 3:1;
// - a chosen segment of a row of segments whose ground stands out under 3:1 from an unchosen one's, and a
//   picker's choice cut short (its tooltip does not make up for it);
// - an icon whose glyph the icon font does not have, or that draws nothing.
// Widgets covered by another (a sheet's scrim over the page) are left out: check the cover instead.
QStringList legibilityFaults(QWidget* root);

// The same, with the picture of `root`'s window already taken (one image pixel per logical pixel).
QStringList legibilityFaults(QWidget* root, const QImage& picture);

// Shows the theme of the running row of addPageScreenshotRows (its "dark" column) while it lives, and the light
// theme again after.
class RowTheme {
public:
    RowTheme();
    ~RowTheme();
    RowTheme(const RowTheme&) = delete;
    RowTheme& operator=(const RowTheme&) = delete;
};

// The kit's texts in French or English while it lives, English again after.
class ShownLanguage {
public:
    explicit ShownLanguage(bool french);
    ~ShownLanguage();
    ShownLanguage(const ShownLanguage&) = delete;
    ShownLanguage& operator=(const ShownLanguage&) = delete;
};

// Under a real window system (not the offscreen platform), keeps what the screen shows of `root`'s window as
// real-window/<program>/<where>-<row>.png among the test artefacts: the picture a person sees.
void keepRealWindow(QWidget* root, const QString& where);

// The faults as one message for QVERIFY2, headed by `where` (the page and the row of the test).
QString legibilityReport(const QString& where, const QStringList& faults);

} // namespace quillora::testing

// Fails the running test with every fault of `root`, labelled `where`.
#define QUILLORA_VERIFY_LEGIBLE(root, where)                                                                           \
    do {                                                                                                               \
        const QStringList legibilityFaults_ = quillora::testing::legibilityFaults(root);                               \
        quillora::testing::keepRealWindow(root, where);                                                                \
        QVERIFY2(                                                                                                      \
            legibilityFaults_.isEmpty(), qPrintable(quillora::testing::legibilityReport(where, legibilityFaults_)));   \
    } while (false)
