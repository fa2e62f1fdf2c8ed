/*
 * Answers write, read, delete and containsKey on the secure-storage channel from a SecretStore.
 * The handler checks the method name, then the key, starts one store operation and returns; the
 * answer is sent from that operation's callback. Each callback holds its own copy of reply, since
 * the handler may have returned by then, and the handler's shared_ptr keeps the store alive.
 */
#include "secure_storage_plugin.h"

#include "engine/plugin_registrar.h"
#include "keychain_secret_store.h"
#include "quillora/engine/channels.h"

#include <QStringList>

namespace quillora::host {
namespace {

engine::MethodResult failure(const QString& error)
{
    return engine::MethodResult::error(QStringLiteral("unavailable"), error);
}

} // namespace

void installSecureStorageChannel(engine::Messenger& messenger, std::shared_ptr<SecretStore> store)
{
    messenger.setMethodHandler(
        engine::channels::secureStorage, [store](const engine::MethodCall& call, engine::MethodReply reply) {
            const QString key = call.argument(QStringLiteral("key")).toString();
            static const QStringList methods {QStringLiteral("write"), QStringLiteral("read"), QStringLiteral("delete"),
                QStringLiteral("containsKey")};
            // The name is checked before the key, so an unknown method without a key gets
            // notImplemented and not invalid_argument. This check also lets the last branch below
            // stand for delete without testing for it.
            if (!methods.contains(call.method)) {
                reply(engine::MethodResult::notImplemented());
                return;
            }
            if (key.isEmpty()) {
                reply(engine::MethodResult::error(
                    QStringLiteral("invalid_argument"), QStringLiteral("A key is required")));
                return;
            }
            if (call.method == QLatin1String("write")) {
                store->write(key, call.argument(QStringLiteral("value")).toString(), [reply](const QString& error) {
                    reply(error.isEmpty() ? engine::MethodResult::success() : failure(error));
                });
            } else if (call.method == QLatin1String("read") || call.method == QLatin1String("containsKey")) {
                // Both methods read the secret, but containsKey answers only whether a value came
                // back. A missing value is no error: containsKey gives false and read gives a null
                // QVariant.
                const bool contains = call.method == QLatin1String("containsKey");
                store->read(key, [reply, contains](const std::optional<QString>& value, const QString& error) {
                    if (!error.isEmpty())
                        reply(failure(error));
                    else if (contains)
                        reply(engine::MethodResult::success(value.has_value()));
                    else
                        reply(engine::MethodResult::success(value ? QVariant(*value) : QVariant()));
                });
            } else {
                store->remove(key, [reply](const QString& error) {
                    reply(error.isEmpty() ? engine::MethodResult::success() : failure(error));
                });
            }
        });
}

void registerSecureStoragePlugin(engine::PluginRegistrar& registrar)
{
    installSecureStorageChannel(registrar.messenger(), std::make_shared<KeychainSecretStore>());
}

} // namespace quillora::host
