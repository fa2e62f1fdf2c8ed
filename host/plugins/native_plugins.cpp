/*
 * Connects the plug-ins to the engine, each through a registrar under its own name, and then tells
 * the engine that registration is over.
 */
#include "native_plugins.h"

#include "deep_links_plugin.h"
#include "engine/engine.h"
#include "engine/plugin_registrar.h"
#include "file_selector_plugin.h"
#include "pdf_render_plugin.h"
#include "printing_plugin.h"
#include "secure_storage_plugin.h"
#include "url_launcher_plugin.h"

namespace quillora::host {

void registerNativePlugins(engine::Engine& engine)
{
    // The registrars are locals that end with this function, so a handler that needs one later
    // must hold a copy, as the file selector's does.
    auto deepLinks = engine.registrarFor(QStringLiteral("DeepLinksPlugin"));
    registerDeepLinksPlugin(deepLinks);
    auto fileSelector = engine.registrarFor(QStringLiteral("FileSelectorPlugin"));
    registerFileSelectorPlugin(fileSelector);
    auto secureStorage = engine.registrarFor(QStringLiteral("SecureStoragePlugin"));
    registerSecureStoragePlugin(secureStorage);
    auto pdfRender = engine.registrarFor(QStringLiteral("PdfRenderPlugin"));
    registerPdfRenderPlugin(pdfRender);
    auto printing = engine.registrarFor(QStringLiteral("PrintingPlugin"));
    registerPrintingPlugin(printing);
    auto urlLauncher = engine.registrarFor(QStringLiteral("UrlLauncherPlugin"));
    registerUrlLauncherPlugin(urlLauncher);
    // This must stay last: a call delivered before its channel has a handler is answered "not
    // implemented" instead of reaching the plug-in.
    engine.pluginsRegistered();
}

} // namespace quillora::host
