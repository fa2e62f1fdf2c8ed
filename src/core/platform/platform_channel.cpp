/*
 * Turns a callback-style plug-in call into a task that can be awaited. The messenger's reply
 * resolves a completion, the task resumes from it, and the result becomes either a returned value
 * or one of the two exceptions.
 */
#include "core/platform/platform_channel.h"

#include "core/async/completion.h"
#include "core/platform/engine_access.h"
#include "quillora/engine/messenger.h"

namespace quillora::platform {

// The base class is initialized first, so the text is built from code and message before they are
// moved into the members.
PlatformException::PlatformException(QString code, QString message, QVariant details)
    : std::runtime_error(QStringLiteral("PlatformException(%1, %2)").arg(code, message).toStdString())
    , m_code(std::move(code))
    , m_message(std::move(message))
    , m_details(std::move(details))
{
}

MissingPluginException::MissingPluginException(QString channel, QString method)
    : std::runtime_error(
        QStringLiteral("No implementation found for method %1 on channel %2").arg(method, channel).toStdString())
    , m_channel(std::move(channel))
    , m_method(std::move(method))
{
}

QCoro::Task<QVariant> invokePlatformMethod(QString channel, QString method, QVariantMap arguments)
{
    engine::Messenger* const endpoint = messenger();
    // This is a coroutine, so the exception reaches whoever awaits the task.
    if (!endpoint)
        throw MissingPluginException(channel, method);

    const async::Completion<engine::MethodResult> reply;
    // The callback holds its own copy of the completion. Channel and method are copied into the
    // call because the exception below may still need them.
    endpoint->invokeMethod(channel, engine::MethodCall {method, arguments},
        [reply](engine::MethodResult result) { reply.resolve(std::move(result)); });
    engine::MethodResult result = co_await reply;

    if (result.isError())
        throw PlatformException(
            std::move(result.errorCode), std::move(result.errorMessage), std::move(result.errorDetails));
    if (result.isNotImplemented())
        throw MissingPluginException(std::move(channel), std::move(method));
    co_return std::move(result.value);
}

} // namespace quillora::platform
