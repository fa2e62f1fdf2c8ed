#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace quillora::host {

// Where secrets live: the system keychain, or an in-memory fake in tests.
// Each operation answers once through its callback; a non-empty error means it failed.
class SecretStore {
public:
    using Done = std::function<void(const QString& error)>;
    using ReadDone = std::function<void(const std::optional<QString>& value, const QString& error)>;

    virtual ~SecretStore() = default;
    virtual void write(const QString& key, const QString& value, Done done) = 0;
    virtual void read(const QString& key, ReadDone done) = 0;
    virtual void remove(const QString& key, Done done) = 0;
};

} // namespace quillora::host
