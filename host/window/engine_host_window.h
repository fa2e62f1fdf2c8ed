#pragma once

#include "engine/engine_project.h"
#include "engine/view_controller.h"

#include <QWidget>

#include <memory>

namespace quillora::host {

// The top-level window: runs the engine's view inside it, stays hidden until the first frame has
// been drawn, then shows once.
class EngineHostWindow final : public QWidget {
    Q_OBJECT

public:
    explicit EngineHostWindow(engine::EngineProject project);
    ~EngineHostWindow() override;

    // Creates the engine, its view and the plug-ins; false when any of them cannot be made.
    bool open(const QString& title, QPoint origin, QSize size);
    // The same at a place in Qt's own (device-independent) pixels, kept inside the screen's available area.
    bool openAt(const QString& title, const QRect& place);
    void setQuitWhenClosed(bool quit) { m_quitWhenClosed = quit; }

    engine::ViewController* viewController() const { return m_viewController.get(); }
    int timesShown() const { return m_timesShown; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool afterCreate();
    void beforeDestroy();
    void showOnFirstFrame();

    engine::EngineProject m_project;
    std::unique_ptr<engine::ViewController> m_viewController;
    QWidget* m_content = nullptr;
    bool m_quitWhenClosed = false;
    int m_timesShown = 0;
};

} // namespace quillora::host
