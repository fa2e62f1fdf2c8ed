#pragma once

#include "core/widgets/shown_text.h"

#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;

namespace quillora::widgets {

// The primary action pinned at the bottom of a mobile form page: one full-width button, 52 high, with
// an icon and a label. While busy the icon turns into a spinner and the button ignores presses.
class StickyFormActions : public QWidget {
    Q_OBJECT
public:
    StickyFormActions(ShownText label, std::function<void()> onPressed, QString icon, QWidget* parent = nullptr);

    QPushButton* button() const { return m_button; }
    bool busy() const { return m_busy; }
    void setBusy(bool busy);

private:
    QPushButton* m_button;
    QString m_icon;
    bool m_busy = false;
};

} // namespace quillora::widgets
