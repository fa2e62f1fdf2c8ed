#pragma once

#include "plugins/secret_store.h"

namespace quillora::host {

// Through QtKeychain, the operating system's keychain (the Secret Service on Linux, the credential store on Windows).
// Without a keychain service every call fails with its error: secrets never fall back to plain files.
class QtKeychainStore final : public SecretStore {
public:
    explicit QtKeychainStore(QString service);

    void write(const QString& key, const QString& value, Done done) override;
    void read(const QString& key, ReadDone done) override;
    void remove(const QString& key, Done done) override;

private:
    QString m_service;
};

} // namespace quillora::host
