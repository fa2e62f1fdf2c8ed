#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>

#include <functional>

class QWidget;

namespace quillora::adaptive {

// Tells a widget when the window it sits in changes size, also after the widget moves to another window.
// The first report comes when the widget is first shown. It lives as a child of the widget.
class WindowSizeWatch : public QObject {
    Q_OBJECT
public:
    WindowSizeWatch(QWidget* widget, std::function<void(QSize)> onResize);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    QWidget* m_widget;
    QPointer<QWidget> m_window;
    std::function<void(QSize)> m_onResize;
    bool m_shown = false;
};

} // namespace quillora::adaptive
