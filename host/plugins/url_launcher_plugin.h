#pragma once

#include <QUrl>

namespace quillora::engine {
class PluginRegistrar;
}

namespace quillora::host {

// Only web and mail addresses leave the application; a file or program address is refused.
bool isLaunchableUrl(const QUrl& url);

void registerUrlLauncherPlugin(engine::PluginRegistrar& registrar);

} // namespace quillora::host
