#pragma once

#include "quillora/engine/messenger.h"

#include <QString>

#include <memory>

class QObject;
class QWidget;

namespace quillora::engine {

class Engine;

// Handed to a plug-in's registration function: its channel endpoint and a place to keep its state.
class PluginRegistrar {
public:
    PluginRegistrar(Engine& engine, QString name);

    const QString& name() const { return m_name; }
    Messenger& messenger();
    // The top-level window of the view, for dialogs; may be null before the view is attached.
    QWidget* window() const;
    // The engine keeps the plug-in object alive as long as the engine runs.
    void keep(std::unique_ptr<QObject> plugin);

private:
    Engine& m_engine;
    QString m_name;
};

} // namespace quillora::engine
