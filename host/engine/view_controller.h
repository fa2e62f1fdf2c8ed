#pragma once

#include "engine.h"

#include <memory>

class QWidget;

namespace quillora::engine {

// The root view of the application, of the window's client size. Owns the engine.
class ViewController {
public:
    // Creates the view and runs the application into it. When the application refuses the view,
    // "Failed to create view controller." goes to standard error and the controller has no view.
    static std::unique_ptr<ViewController> create(QSize clientSize, std::unique_ptr<Engine> engine);
    ~ViewController();

    Engine* engine() const { return m_engine.get(); }
    QWidget* view() const { return m_view.get(); }
    void forceRedraw();

private:
    explicit ViewController(std::unique_ptr<Engine> engine);

    std::unique_ptr<Engine> m_engine;
    std::unique_ptr<QWidget> m_view;
};

void reportViewControllerFailure();

} // namespace quillora::engine
