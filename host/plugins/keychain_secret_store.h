#pragma once

#include "secret_store.h"

#include <memory>

namespace quillora::host {

// The entry function of the library data/host_keychain: a new store for `service`, owned by the caller.
inline constexpr char hostKeychainEntry[] = "quillora_host_keychain";
using HostKeychainEntry = SecretStore* (*)(const QString& service);

// The operating system's keychain (the Secret Service on Linux, the credential store on Windows), from the library
// data/host_keychain, opened on the first call. Without a keychain service, or without the library, every call
// fails with its error: secrets never fall back to plain files.
class KeychainSecretStore final : public SecretStore {
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("Quillora"));
    ~KeychainSecretStore() override;

    void write(const QString& key, const QString& value, Done done) override;
    void read(const QString& key, ReadDone done) override;
    void remove(const QString& key, Done done) override;

private:
    // The library's store, or null with `error` set when the library cannot be opened.
    SecretStore* store(QString* error);

    QString m_service;
    std::unique_ptr<SecretStore> m_store;
};

} // namespace quillora::host
