/*
 * Serves the PDF channel by passing its calls to the printing library, which is opened on demand.
 * renderPdf() returns its result directly, so the reply is made before the handler returns.
 */
#include "pdf_render_plugin.h"

#include "engine/plugin_registrar.h"
#include "printing_library.h"
#include "quillora/engine/channels.h"

namespace quillora::host {

void registerPdfRenderPlugin(engine::PluginRegistrar& registrar)
{
    installPdfRenderChannel(registrar.messenger());
}

void installPdfRenderChannel(engine::Messenger& messenger)
{
    messenger.setMethodHandler(
        engine::channels::pdfRender, [](const engine::MethodCall& call, engine::MethodReply reply) {
            // Checking the name first keeps an unknown method from loading the library, and gives
            // it "not implemented" even where the library is unavailable.
            if (call.method != QLatin1String("pageCount") && call.method != QLatin1String("renderPage")) {
                reply(engine::MethodResult::notImplemented());
                return;
            }
            QString error;
            HostPrinting* printing = hostPrinting(&error);
            if (!printing) {
                reply(engine::MethodResult::error(QStringLiteral("unavailable"), error));
                return;
            }
            reply(printing->renderPdf(call));
        });
}

} // namespace quillora::host
