/*
 * Keeps one login as two entries in the platform's secure storage, reached through asynchronous
 * method calls on a channel. The three helpers each wrap one call and let its exceptions through;
 * the public methods catch them, so a failing store looks like an empty one to read() and ends
 * save() or clear() early.
 */
#include "features/sign_in/data/saved_login_store.h"

#include "core/platform/platform_channel.h"
#include "quillora/engine/channels.h"

using namespace Qt::StringLiterals;

namespace quillora::sign_in {

namespace {

// The key is taken by value so that the coroutine holds its own copy while suspended.
QCoro::Task<QString> readEntry(QString key)
{
    const QVariantMap arguments {{u"key"_s, key}};
    const QVariant value
        = co_await platform::invokePlatformMethod(engine::channels::secureStorage, u"read"_s, arguments);
    // An absent entry becomes an empty string, which read() treats as nothing saved.
    co_return value.isNull() ? QString() : value.toString();
}

QCoro::Task<> writeEntry(QString key, QString value)
{
    const QVariantMap arguments {{u"key"_s, key}, {u"value"_s, value}};
    co_await platform::invokePlatformMethod(engine::channels::secureStorage, u"write"_s, arguments);
}

QCoro::Task<> deleteEntry(QString key)
{
    const QVariantMap arguments {{u"key"_s, key}};
    co_await platform::invokePlatformMethod(engine::channels::secureStorage, u"delete"_s, arguments);
}

} // namespace

QCoro::Task<std::optional<SavedLoginStore::SavedLogin>> SavedLoginStore::read()
{
    SavedLogin saved;
    try {
        saved.identifier = co_await readEntry(identifierKey);
        saved.password = co_await readEntry(passwordKey);
    } catch (...) {
        co_return std::nullopt;
    }
    // Half a login is of no use, so one empty value discards the other.
    if (saved.identifier.isEmpty() || saved.password.isEmpty())
        co_return std::nullopt;
    co_return saved;
}

QCoro::Task<> SavedLoginStore::save(QString identifier, QString password)
{
    try {
        co_await writeEntry(identifierKey, identifier);
        co_await writeEntry(passwordKey, password);
    } catch (...) {
    }
}

QCoro::Task<> SavedLoginStore::clear()
{
    try {
        co_await deleteEntry(identifierKey);
        co_await deleteEntry(passwordKey);
    } catch (...) {
    }
}

} // namespace quillora::sign_in
