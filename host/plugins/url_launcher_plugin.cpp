/*
 * Opens web and mail addresses through the desktop for the URL launcher channel. An address is
 * parsed, checked by isLaunchableUrl and only then handed to QDesktopServices, whose true or false
 * is sent as a successful answer.
 */
#include "url_launcher_plugin.h"

#include "engine/plugin_registrar.h"
#include "quillora/engine/channels.h"

#include <QDesktopServices>

namespace quillora::host {

bool isLaunchableUrl(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // A mail address has no host; its recipient is the path, so "mailto:?subject=Hi" is refused
    // for its empty path.
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

void registerUrlLauncherPlugin(engine::PluginRegistrar& registrar)
{
    registrar.messenger().setMethodHandler(
        engine::channels::urlLauncher, [](const engine::MethodCall& call, engine::MethodReply reply) {
            if (call.method != QLatin1String("launch")) {
                reply(engine::MethodResult::notImplemented());
                return;
            }
            // StrictMode makes malformed text an invalid URL, where the default mode would try to
            // correct it.
            const QUrl url(call.argument(QStringLiteral("url")).toString(), QUrl::StrictMode);
            if (!isLaunchableUrl(url)) {
                reply(engine::MethodResult::error(
                    QStringLiteral("unsupported_scheme"), QStringLiteral("Only web and mail addresses can be opened")));
                return;
            }
            reply(engine::MethodResult::success(QDesktopServices::openUrl(url)));
        });
}

} // namespace quillora::host
