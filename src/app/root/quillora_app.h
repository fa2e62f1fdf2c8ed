#pragma once

#include <QWidget>

namespace quillora::router {
class RouterView;
}

namespace quillora::app {

class DesktopMenuBar;

// The root of every screen: the router's current page under the menu bar, in the theme of the theme mode
// (compact on windows narrower than 600) and the interface language.
class QuilloraApp : public QWidget {
    Q_OBJECT
public:
    static constexpr int wideFrom = 600;

    explicit QuilloraApp(QWidget* parent = nullptr);
    DesktopMenuBar* menuBar() const { return m_menu; }
    router::RouterView* routerView() const { return m_view; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyCompact();

    router::RouterView* m_view = nullptr;
    DesktopMenuBar* m_menu = nullptr;
    bool m_compact = false;
};

} // namespace quillora::app
