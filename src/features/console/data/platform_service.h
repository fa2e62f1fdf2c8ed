#pragma once

#include "features/console/domain/platform_actions.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

namespace quillora::product {
class ProductServiceClient;
}
namespace quillora::session {
class BackendClient;
}

namespace quillora::console {

// The console's calls of the product's service, with the signed-in operator's token. Each call has one exact
// success status; without a session nothing is sent.
class PlatformService {
public:
    PlatformService(
        std::shared_ptr<session::BackendClient> backend, std::shared_ptr<product::ProductServiceClient> product);

    // A school decision ("/schools/verify", "/schools/reject", "/schools/revoke"): nothing when it was made (200),
    // else why not: "offline" without a session, the service's "error" text, or "HTTP <status>". A failed
    // transport rises.
    QCoro::Task<std::optional<QString>> decide(QString path, QJsonObject body) const;

    // A permanent deletion, the body {kind, id[, confirm_name]} in that order: nothing when deleted (200), else why
    // not, as decide() says; a failed transport is answered by its text.
    QCoro::Task<std::optional<QString>> deletePermanently(
        PlatformDeleteKind kind, QString id, std::optional<QString> confirmName) const;

    // The JSON text of a deletion's body, its members in the order the service reads them.
    static QByteArray deleteBody(PlatformDeleteKind kind, const QString& id, const std::optional<QString>& confirmName);

private:
    QCoro::Task<std::optional<QString>> send(QString path, QByteArray json) const;

    std::shared_ptr<session::BackendClient> m_backend;
    std::shared_ptr<product::ProductServiceClient> m_product;
};

} // namespace quillora::console
