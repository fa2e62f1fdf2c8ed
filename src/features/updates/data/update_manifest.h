#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class QNetworkAccessManager;

namespace quillora::updates {

// What the version service said; all none and not fetched when the check failed.
struct UpdateManifest {
    std::optional<QString> latest;
    std::optional<QString> minimumSupported;
    std::optional<QString> downloadUrl;
    bool fetched = false;

    static UpdateManifest failed() { return {}; }
    friend bool operator==(const UpdateManifest&, const UpdateManifest&) = default;
};

// The answer of GET /app/version: a JSON object whose "latest", "minimum_supported" and "download_url" are
// strings or null (missing is null). A status of 300 or more, or anything else, is the failed manifest.
UpdateManifest parseUpdateManifest(int status, const QByteArray& body);

inline constexpr std::chrono::milliseconds versionCheckTimeout {5000};

// Asks the service at `base` (no token, no extra header); never throws: every failure is the failed manifest.
QCoro::Task<UpdateManifest> fetchUpdateManifest(QNetworkAccessManager& network, QUrl base);

// A download address the browser may be handed: only http and https.
bool isOpenableDownloadUrl(const QString& address);

} // namespace quillora::updates
