/*
 * Serves the printing channel by passing its calls on to the HostPrinting library. A cancelPrint
 * call is answered here at once with true, whereas the reply of a printPdf call is moved into the
 * library, which answers it when the job ends.
 */
#include "printing_plugin.h"

#include "engine/plugin_registrar.h"
#include "printing_library.h"
#include "quillora/engine/channels.h"

using namespace Qt::StringLiterals;

namespace quillora::host {

void registerPrintingPlugin(engine::PluginRegistrar& registrar)
{
    // The handler holds its own copy of the registrar, because it runs after this function has
    // returned and asks for the window at each print.
    registrar.messenger().setMethodHandler(
        engine::channels::printing, [registrar](const engine::MethodCall& call, engine::MethodReply reply) {
            if (call.method == QLatin1String("cancelPrint")) {
                // Nothing can be being sent before the library is open: no need to open it to say so.
                if (hostPrintingOpened()) {
                    QString error;
                    hostPrinting(&error)->cancelPrint();
                }
                reply(engine::MethodResult::success(true));
                return;
            }
            if (call.method != QLatin1String("printPdf")) {
                reply(engine::MethodResult::notImplemented());
                return;
            }
            QString error;
            HostPrinting* printing = hostPrinting(&error);
            // Without a library, its error text becomes the message; reply has not been moved yet,
            // so it can still be used.
            if (!printing) {
                reply(engine::MethodResult::error(u"print_failed"_s, error));
                return;
            }
            printing->printPdf(registrar.window(), call, std::move(reply));
        });
}

} // namespace quillora::host
