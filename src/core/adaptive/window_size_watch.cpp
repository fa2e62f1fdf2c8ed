/*
 * Reports window sizes to a callback through event filters on a widget and on its top-level
 * window. When the widget is shown or gets a new parent, follow() moves the window filter to the
 * window it now sits in.
 */
#include "core/adaptive/window_size_watch.h"

#include <QEvent>
#include <QWidget>

#include <utility>

namespace quillora::adaptive {

WindowSizeWatch::WindowSizeWatch(QWidget* widget, std::function<void(QSize)> onResize)
    : QObject(widget)
    , m_widget(widget)
    , m_onResize(std::move(onResize))
{
    widget->installEventFilter(this);
    follow();
}

void WindowSizeWatch::follow()
{
    QWidget* window = m_widget->window();
    if (window == m_window)
        return;
    // The widget's own filter must stay, since its show and parent changes arrive there.
    if (m_window && m_window != m_widget)
        m_window->removeEventFilter(this);
    m_window = window;
    if (window != m_widget)
        window->installEventFilter(this);
}

bool WindowSizeWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_widget && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)) {
        const QWidget* before = m_window;
        follow();
        // A move to another window before the first show reports nothing; the first show reports
        // even if the window is the same.
        const bool firstShow = event->type() == QEvent::Show && !std::exchange(m_shown, true);
        if (m_shown && (firstShow || before != m_window))
            m_onResize(m_window->size());
    }
    if (watched == m_window && event->type() == QEvent::Resize)
        m_onResize(m_window->size());
    return false;
}

} // namespace quillora::adaptive
