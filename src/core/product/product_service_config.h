#pragma once

#include <QString>
#include <QUrl>

class QProcessEnvironment;
class QSettings;

namespace quillora::product {

// Where the product's HTTP service lives. First match wins: the environment (QUILLORA_PRODUCT_URL), the setting
// "product/url", the build (CMake cache variable QUILLORA_PRODUCT_URL), then the backend's own address (the
// local server answers the product's calls too). Only http and https addresses are taken.
struct ProductServiceConfig {
    QUrl baseUrl;

    // The address of a call: "/registration/complete" -> <base>/registration/complete.
    QUrl urlOf(const QString& path) const;

    // From the application's settings and environment.
    static ProductServiceConfig resolve();
    static ProductServiceConfig resolve(
        const QSettings& settings, const QProcessEnvironment& environment, const QUrl& backendUrl);

    static QString buildUrl();

    bool operator==(const ProductServiceConfig&) const = default;
};

} // namespace quillora::product
