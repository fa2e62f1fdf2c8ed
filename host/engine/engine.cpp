#include "engine.h"

#include "plugin_registrar.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <iostream>

namespace quillora::engine {

std::unique_ptr<Engine> Engine::create(const EngineProject& project)
{
    auto library = std::make_unique<QLibrary>(project.applicationLibraryPath);
    if (!library->load()) {
        qWarning("Cannot load the application library: %s", qPrintable(library->errorString()));
        return nullptr;
    }
    const QByteArray symbol = project.entrypointName.toUtf8();
    const auto entryPoint = reinterpret_cast<AppEntryPoint>(library->resolve(symbol.constData()));
    if (!entryPoint) {
        qWarning("The application library has no entry point %s", symbol.constData());
        return nullptr;
    }
    return std::unique_ptr<Engine>(new Engine(project, entryPoint, std::move(library)));
}

Engine::Engine(EngineProject project, AppEntryPoint entryPoint, std::unique_ptr<QLibrary> library)
    : m_project(std::move(project))
    , m_entryPoint(entryPoint)
    , m_library(std::move(library))
{
}

// The library stays loaded until the process ends: objects it created may outlive the engine.
Engine::~Engine() = default;

bool Engine::run(QWidget* view)
{
    m_view = view;
    return m_entryPoint(this);
}

void Engine::scheduleFrame()
{
    if (m_frameScheduled)
        return;
    m_frameScheduled = true;
    QTimer::singleShot(0, this, &Engine::drawFrame);
}

void Engine::drawFrame()
{
    m_frameScheduled = false;
    // Nothing is drawn before the application has built something into the view: the next-frame callbacks
    // wait for the frame it asks for then.
    if (!m_view || !m_view->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    // Frames are Qt's own paint passes of the shown window. A view whose window is not shown yet is not drawn
    // here: rendering a hidden tree makes Qt pretend its widgets are visible while it lays them out, and a
    // screen that builds or switches its content on that pass (an adaptive layout judging the window's size)
    // is left with updates disabled and never paints once the window appears. The window's first expose
    // paints it instead.
    if (m_view->isVisible())
        m_view->repaint();
    auto callbacks = std::exchange(m_nextFrameCallbacks, {});
    for (auto& callback : callbacks)
        callback();
}

PluginRegistrar Engine::registrarFor(const QString& pluginName)
{
    m_registeredPlugins.append(pluginName);
    return PluginRegistrar(*this, pluginName);
}

void Engine::keepPlugin(std::unique_ptr<QObject> plugin)
{
    m_plugins.push_back(std::move(plugin));
}

void Engine::setNextFrameCallback(std::function<void()> callback)
{
    m_nextFrameCallbacks.push_back(std::move(callback));
}

void Engine::reloadSystemFonts()
{
    if (!m_view)
        return;
    QEvent change(QEvent::FontChange);
    QApplication::sendEvent(m_view, &change);
    m_view->update();
}

void Engine::resyncOutputStreams()
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::ios::sync_with_stdio(true);
}

int Engine::monitorDpi(const QScreen* screen)
{
    if (!screen)
        return 96;
    return qRound(screen->devicePixelRatio() * 96.0);
}

} // namespace quillora::engine
