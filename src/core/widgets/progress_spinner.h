#pragma once

#include "core/theme/icon.h"

#include <QIcon>
#include <QWidget>

class QTimer;

namespace quillora::widgets {

// A small turning arc for work under way; at rest (a still arc) when animations are off.
class ProgressSpinner : public QWidget {
    Q_OBJECT
public:
    explicit ProgressSpinner(double size = 18, double stroke = 2, theme::Icon::Color color = theme::ColorRole::primary,
        QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // The same arc as an icon, for buttons; `repaint` is asked to redraw while it turns.
    static QIcon icon(double stroke, theme::Icon::Color color, QWidget* repaint);
    // `QIcon::name()` of that arc: drawn by the program, not a glyph of the icon font.
    static inline const QString iconName = QStringLiteral("quillora.spinner");

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double m_size;
    double m_stroke;
    theme::Icon::Color m_color;
    QTimer* m_timer;
};

} // namespace quillora::widgets
