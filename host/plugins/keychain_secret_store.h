#pragma once

#include "secret_store.h"

namespace quillora::host {

// The operating system's keychain (the Secret Service on Linux, the credential store on Windows).
// Without a keychain service every call fails with its error: secrets never fall back to plain files.
class KeychainSecretStore final : public SecretStore {
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("Quillora"));

    void write(const QString& key, const QString& value, Done done) override;
    void read(const QString& key, ReadDone done) override;
    void remove(const QString& key, Done done) override;

private:
    QString m_service;
};

} // namespace quillora::host
