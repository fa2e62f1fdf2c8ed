#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

class QSettings;

namespace quillora::session {

// Where the backend lives and the public client key every request carries.
//
// The address comes, first match wins, from the environment (QUILLORA_BACKEND_URL), the setting
// "backend/url", then the build (CMake cache variable QUILLORA_BACKEND_URL). The key likewise from
// QUILLORA_BACKEND_KEY, the setting "backend/public_key", the build (QUILLORA_BACKEND_KEY), and, when
// the address is on this machine, from the local server itself: `quillora-backend --print-public-key`
// (the program beside the application, or QUILLORA_BACKEND_PROGRAM), run with the same environment
// so that it reads the same data folder as the server that `scripts/run` started.
struct BackendConfig {
    QUrl url;
    QString publicKey;

    bool isLoopback() const;
    bool isComplete() const { return url.isValid() && !publicKey.isEmpty(); }

    QUrl serviceUrl(const QString& service) const; // "auth/v1" -> <url>/auth/v1

    // Resolves the configuration as described above; settings default to the application's own.
    static QCoro::Task<BackendConfig> resolve();
    static QCoro::Task<BackendConfig> resolve(const QSettings& settings);

    static QString buildUrl();
    static QString buildPublicKey();

    bool operator==(const BackendConfig&) const = default;
};

} // namespace quillora::session
