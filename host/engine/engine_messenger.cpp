/*
 * Routes method calls to the handler stored for their channel, in two phases. Until
 * startDelivering() runs, invokeMethod() queues each call with its reply; afterwards it goes
 * straight to deliver(). The handler is looked up only on delivery, so a queued call reaches a
 * handler installed after the call was made.
 */
#include "engine_messenger.h"

namespace quillora::engine {

void EngineMessenger::setMethodHandler(const QString& channel, MethodHandler handler)
{
    if (handler)
        m_handlers.insert(channel, std::move(handler));
    else
        m_handlers.remove(channel);
}

bool EngineMessenger::hasHandler(const QString& channel) const
{
    return m_handlers.contains(channel);
}

void EngineMessenger::invokeMethod(const QString& channel, const MethodCall& call, MethodReply reply)
{
    if (!m_delivering) {
        m_pending.push_back({channel, call, std::move(reply)});
        return;
    }
    deliver(channel, call, std::move(reply));
}

void EngineMessenger::startDelivering()
{
    m_delivering = true;
    // Emptying the member first lets handlers make calls during the loop: m_delivering is already
    // true, so those go out at once and never touch the list being walked.
    auto pending = std::exchange(m_pending, {});
    for (auto& p : pending)
        deliver(p.channel, p.call, std::move(p.reply));
}

void EngineMessenger::deliver(const QString& channel, const MethodCall& call, MethodReply reply) const
{
    const auto handler = m_handlers.constFind(channel);
    if (handler == m_handlers.constEnd()) {
        if (reply)
            reply(MethodResult::notImplemented());
        return;
    }
    // A handler that answers nothing still needs somewhere to answer.
    (*handler)(call, reply ? std::move(reply) : MethodReply([](MethodResult) {}));
}

} // namespace quillora::engine
