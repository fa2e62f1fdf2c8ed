/*
 * Builds the root view and runs the engine into it, writing to standard error when there is no
 * engine or the run is refused. create() returns a controller in either case, so callers must test
 * view() for null to learn of a failure.
 */
#include "view_controller.h"

#include <QWidget>

#include <cstdio>

namespace quillora::engine {

void reportViewControllerFailure()
{
    std::fputs("Failed to create view controller.\n", stderr);
    std::fflush(stderr);
}

ViewController::ViewController(std::unique_ptr<Engine> engine)
    : m_engine(std::move(engine))
{
}

std::unique_ptr<ViewController> ViewController::create(QSize clientSize, std::unique_ptr<Engine> engine)
{
    // The constructor is private, so std::make_unique could not reach it.
    std::unique_ptr<ViewController> controller(new ViewController(std::move(engine)));
    if (!controller->m_engine) {
        reportViewControllerFailure();
        return controller;
    }
    controller->m_view = std::make_unique<QWidget>();
    controller->m_view->setObjectName(QStringLiteral("engine_view"));
    controller->m_view->resize(clientSize);
    if (!controller->m_engine->run(controller->m_view.get())) {
        reportViewControllerFailure();
        // Only the view goes; engine() still answers the engine after a refused run.
        controller->m_view.reset();
    }
    return controller;
}

// The view and the application's widgets go before the engine that runs them.
ViewController::~ViewController()
{
    m_view.reset();
    m_engine.reset();
}

void ViewController::forceRedraw()
{
    if (m_engine)
        m_engine->scheduleFrame();
}

} // namespace quillora::engine
