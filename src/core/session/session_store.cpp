/*
 * Stores session values through the secure-storage channel and moves to a hash in memory once that
 * channel fails. Each call picks the channel first; a missing engine or a failed answer leads to
 * fallBack(), after which reads and writes use the in-memory store. The switch is one-way: nothing
 * here sets the flag back, so later calls no longer try the channel.
 */
#include "core/session/session_store.h"

#include "core/platform/engine_access.h"
#include "core/session/backend_log.h"
#include "core/session/channel_call.h"
#include "quillora/engine/channels.h"

using namespace Qt::Literals::StringLiterals;

namespace quillora::session {

QCoro::Task<std::optional<QString>> InMemorySessionStore::read(QString key)
{
    const auto found = m_values.constFind(key);
    co_return found == m_values.cend() ? std::nullopt : std::optional<QString>(*found);
}

QCoro::Task<> InMemorySessionStore::write(QString key, QString value)
{
    m_values.insert(key, value);
    co_return;
}

QCoro::Task<> InMemorySessionStore::remove(QString key)
{
    m_values.remove(key);
    co_return;
}

engine::Messenger* SecureSessionStore::messenger() const
{
    return m_messenger ? m_messenger : platform::messenger();
}

void SecureSessionStore::fallBack(const QString& reason)
{
    // Only the first fallback is logged; calls made after the switch pass through here again with
    // m_inMemory already set.
    if (!m_inMemory)
        qCInfo(lcBackend).noquote() << "Secure storage unavailable (" << reason
                                    << "): the session is kept for this run only";
    m_inMemory = true;
}

QCoro::Task<std::optional<QString>> SecureSessionStore::read(QString key)
{
    engine::Messenger* channel = m_inMemory ? nullptr : messenger();
    if (!channel) {
        fallBack(u"no engine"_s);
        co_return co_await m_memory.read(key);
    }
    const engine::MethodCall call {u"read"_s, QVariantMap {{u"key"_s, key}}};
    const engine::MethodResult result = co_await ChannelCall(*channel, engine::channels::secureStorage, call);
    if (!result.isSuccess()) {
        fallBack(result.errorMessage.isEmpty() ? result.errorCode : result.errorMessage);
        co_return co_await m_memory.read(key);
    }
    // A successful answer with a null value means the key is absent. It is not a failure, so the
    // store stays on the channel.
    if (result.value.isNull())
        co_return std::nullopt;
    co_return result.value.toString();
}

QCoro::Task<> SecureSessionStore::write(QString key, QString value)
{
    engine::Messenger* channel = m_inMemory ? nullptr : messenger();
    if (channel) {
        const engine::MethodCall call {u"write"_s, QVariantMap {{u"key"_s, key}, {u"value"_s, value}}};
        const engine::MethodResult result = co_await ChannelCall(*channel, engine::channels::secureStorage, call);
        if (result.isSuccess())
            co_return;
        fallBack(result.errorMessage.isEmpty() ? result.errorCode : result.errorMessage);
    } else {
        fallBack(u"no engine"_s);
    }
    // Reached only when the channel did not take the value, so that a read later in this run still
    // finds it.
    co_await m_memory.write(key, value);
}

QCoro::Task<> SecureSessionStore::remove(QString key)
{
    // The in-memory copy goes first, whichever store is in use. Unlike read and write, a missing
    // engine does not cause the switch here.
    co_await m_memory.remove(key);
    engine::Messenger* channel = m_inMemory ? nullptr : messenger();
    if (!channel)
        co_return;
    const engine::MethodCall call {u"delete"_s, QVariantMap {{u"key"_s, key}}};
    const engine::MethodResult result = co_await ChannelCall(*channel, engine::channels::secureStorage, call);
    if (!result.isSuccess())
        fallBack(result.errorMessage.isEmpty() ? result.errorCode : result.errorMessage);
}

} // namespace quillora::session
