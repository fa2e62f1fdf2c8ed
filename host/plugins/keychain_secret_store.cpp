/*
 * Passes secret-store calls on to the store made by the keychain library, which store() opens when
 * first needed. When that fails, the caller's callback gets the error at once, before the method
 * returns.
 */
#include "keychain_secret_store.h"

#include "companion_library.h"

namespace quillora::host {
KeychainSecretStore::KeychainSecretStore(QString service)
    : m_service(std::move(service))
{
}

KeychainSecretStore::~KeychainSecretStore() = default;

SecretStore* KeychainSecretStore::store(QString* error)
{
    if (!m_store) {
        // A failure is not remembered: m_store stays empty, so the next call tries the library
        // again. On success the new store is owned here and serves the later calls.
        if (const auto entry = reinterpret_cast<HostKeychainEntry>(
                resolveCompanion(QStringLiteral("host_keychain"), hostKeychainEntry, error)))
            m_store.reset(entry(m_service));
    }
    return m_store.get();
}

void KeychainSecretStore::write(const QString& key, const QString& value, Done done)
{
    QString error;
    if (SecretStore* keychain = store(&error))
        keychain->write(key, value, std::move(done));
    else
        done(error);
}

void KeychainSecretStore::read(const QString& key, ReadDone done)
{
    QString error;
    if (SecretStore* keychain = store(&error))
        keychain->read(key, std::move(done));
    else
        done(std::nullopt, error);
}

void KeychainSecretStore::remove(const QString& key, Done done)
{
    QString error;
    if (SecretStore* keychain = store(&error))
        keychain->remove(key, std::move(done));
    else
        done(error);
}

} // namespace quillora::host
