#pragma once

#include "engine_messenger.h"
#include "engine_project.h"
#include "quillora/engine/engine_api.h"

#include <QLibrary>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QScreen;
class QWidget;

namespace quillora::engine {

class PluginRegistrar;

// Runs the application library: loads it, calls its entry point with the root view, and owns the
// messenger and the plug-ins. Everything happens on the UI thread.
class Engine final : public QObject, public EngineApi {
    Q_OBJECT

public:
    // Loads the application library and resolves its entry point; null when either is missing.
    static std::unique_ptr<Engine> create(const EngineProject& project);
    ~Engine() override;

    // Runs the entry point into `view`; false when the application refuses it.
    bool run(QWidget* view);

    const std::vector<std::string>& entrypointArguments() const override { return m_project.entrypointArguments; }
    Messenger& messenger() override { return m_messenger; }
    QWidget* rootView() override { return m_view; }
    QString assetsPath() const override { return m_project.assetsPath; }
    void scheduleFrame() override;

    // The registrar of one plug-in; the names are recorded in the order asked.
    PluginRegistrar registrarFor(const QString& pluginName);
    const QStringList& registeredPlugins() const { return m_registeredPlugins; }
    void keepPlugin(std::unique_ptr<QObject> plugin);
    // Called once every plug-in is registered: calls waiting on the messenger are delivered.
    void pluginsRegistered() { m_messenger.startDelivering(); }

    // Runs once, on the UI thread, after the next frame has been drawn.
    void setNextFrameCallback(std::function<void()> callback);
    void reloadSystemFonts();
    static void resyncOutputStreams();
    static int monitorDpi(const QScreen* screen);

private:
    Engine(EngineProject project, AppEntryPoint entryPoint, std::unique_ptr<QLibrary> library);
    void drawFrame();

    EngineProject m_project;
    AppEntryPoint m_entryPoint;
    std::unique_ptr<QLibrary> m_library;
    EngineMessenger m_messenger;
    QPointer<QWidget> m_view;
    QStringList m_registeredPlugins;
    std::vector<std::unique_ptr<QObject>> m_plugins;
    std::vector<std::function<void()>> m_nextFrameCallbacks;
    bool m_frameScheduled = false;
};

} // namespace quillora::engine
