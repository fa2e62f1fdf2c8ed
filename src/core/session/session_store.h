#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

#include <optional>

namespace quillora::engine {
class Messenger;
}

namespace quillora::session {

// Where the auth client keeps the signed-in session (and the PKCE verifier) between runs.
class SessionStore {
public:
    virtual ~SessionStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};

// Keeps the values for the life of the object: tests, and runs without a secret service.
class InMemorySessionStore : public SessionStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    const QHash<QString, QString>& values() const { return m_values; }

private:
    QHash<QString, QString> m_values;
};

// The operating system's secret store, through the secure-storage plug-in channel. When the channel
// fails (no keyring service, no engine) the values are kept for this run only, and the debug log says so.
class SecureSessionStore : public SessionStore {
public:
    // Without a messenger, the engine's is used at each call.
    explicit SecureSessionStore(engine::Messenger* messenger = nullptr)
        : m_messenger(messenger)
    {
    }

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    bool isHeldInMemory() const { return m_inMemory; }

private:
    engine::Messenger* messenger() const;
    void fallBack(const QString& reason);

    engine::Messenger* m_messenger;
    bool m_inMemory = false;
    InMemorySessionStore m_memory;
};

} // namespace quillora::session
