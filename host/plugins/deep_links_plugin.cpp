/*
 * Answers getInitialLink with a success that carries no value, which the application reads as "no
 * link"; another method name gets "not implemented", so the two cases stay distinct.
 */
#include "deep_links_plugin.h"

#include "engine/plugin_registrar.h"
#include "quillora/engine/channels.h"

namespace quillora::host {

void registerDeepLinksPlugin(engine::PluginRegistrar& registrar)
{
    registrar.messenger().setMethodHandler(
        engine::channels::deepLinks, [](const engine::MethodCall& call, engine::MethodReply reply) {
            if (call.method == QLatin1String("getInitialLink"))
                reply(engine::MethodResult::success());
            else
                reply(engine::MethodResult::notImplemented());
        });
}

} // namespace quillora::host
