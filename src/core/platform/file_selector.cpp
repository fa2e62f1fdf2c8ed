/*
 * Sends one openFile call over the file selector channel and turns its untyped answer into an
 * optional path.
 */
#include "core/platform/file_selector.h"

#include "core/platform/platform_channel.h"
#include "quillora/engine/channels.h"

using namespace Qt::StringLiterals;

namespace quillora::platform {

QCoro::Task<std::optional<QString>> openFile(QString label, QStringList extensions)
{
    QVariantMap arguments {{u"label"_s, label}, {u"extensions"_s, extensions}};
    const QVariant path = co_await invokePlatformMethod(engine::channels::fileSelector, u"openFile"_s, arguments);
    // A null answer and an empty path both mean no file; exceptions pass to the caller.
    if (path.isNull() || path.toString().isEmpty())
        co_return std::nullopt;
    co_return path.toString();
}

} // namespace quillora::platform
