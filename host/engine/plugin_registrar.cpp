/*
 * Gives a plug-in a narrow way into the engine by forwarding each request to it. A registrar holds
 * only a reference and a name, so copies are cheap but must not outlive the engine.
 */
#include "plugin_registrar.h"

#include "engine.h"

#include <QObject>
#include <QWidget>

namespace quillora::engine {

PluginRegistrar::PluginRegistrar(Engine& engine, QString name)
    : m_engine(engine)
    , m_name(std::move(name))
{
}

Messenger& PluginRegistrar::messenger()
{
    return m_engine.messenger();
}

QWidget* PluginRegistrar::window() const
{
    QWidget* view = m_engine.rootView();
    return view ? view->window() : nullptr;
}

// Ownership passes to the engine; the registrar itself holds nothing.
void PluginRegistrar::keep(std::unique_ptr<QObject> plugin)
{
    m_engine.keepPlugin(std::move(plugin));
}

} // namespace quillora::engine
