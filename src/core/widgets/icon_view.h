#pragma once

#include "core/theme/icon.h"

#include <QWidget>

namespace quillora::widgets {

// One Material icon drawn at a size, in a theme role (following the theme) or a fixed colour.
class IconView : public QWidget {
    Q_OBJECT
public:
    IconView(QString name, double size, theme::Icon::Color color = theme::ColorRole::onSurfaceVariant,
        QWidget* parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString& name);
    void setColor(theme::Icon::Color color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    double m_size;
    theme::Icon::Color m_color;
};

} // namespace quillora::widgets
