#pragma once

#include "core/theme/color_scheme.h"

#include <QColor>
#include <QWidget>

#include <chrono>

class QHBoxLayout;
class QLabel;
class QVariantAnimation;

namespace quillora::widgets {
class IconView;
}

namespace quillora::sync_status {

// A one-line full-width strip: an icon, a text and room for actions, on a container colour of the theme. A
// change of colour fades over 200 ms; a strip made with a height duration also grows in and folds away over it.
// Without animations (reduced motion) every change shows at once. Hidden, it takes no height.
class Strip : public QWidget {
    Q_OBJECT
public:
    Strip(const QString& objectName, std::chrono::milliseconds heightDuration, QWidget* parent);

    // What the strip says; empty while it is away (or going away).
    QString text() const;
    bool isShown() const { return m_shown; }

    void showStrip(const QString& icon, const QString& text, theme::ColorRole background, theme::ColorRole foreground);
    void hideStrip();
    QHBoxLayout* row() const { return m_row; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void animateHeight(int from, int to);

    QHBoxLayout* m_row;
    widgets::IconView* m_icon;
    QLabel* m_text;
    QColor m_background;
    QVariantAnimation* m_colour;
    QVariantAnimation* m_height = nullptr;
    bool m_shown = false;
};

} // namespace quillora::sync_status
