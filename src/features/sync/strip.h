#pragma once

#include "app/theme/color_scheme.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace quillora::widgets {
class IconView;
}

namespace quillora::sync_status {

// A one-line full-width strip: an icon, a text and room for actions, in a container colour of the theme.
class Strip : public QWidget {
    Q_OBJECT
public:
    Strip(const QString& objectName, QWidget* parent);

    QString text() const;
    void showStrip(const QString& icon, const QString& text, theme::ColorRole background, theme::ColorRole foreground);
    QHBoxLayout* row() const { return m_row; }

private:
    QHBoxLayout* m_row;
    widgets::IconView* m_icon;
    QLabel* m_text;
};

} // namespace quillora::sync_status
