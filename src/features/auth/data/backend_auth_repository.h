#pragma once

#include "features/auth/data/auth_repository.h"

#include <memory>

namespace quillora::session {
class BackendClient;
}
namespace quillora::product {
class ProductServiceClient;
}

namespace quillora::auth {

// The auth repository over the backend client (auth, the `person`, `role_assignment`, `platform_user` and
// `audit_log` tables), the product's service (registration completion) and, as a fallback for the memberships,
// the device's local database.
class BackendAuthRepository final : public AuthRepository {
public:
    BackendAuthRepository(
        std::shared_ptr<session::BackendClient> client, std::shared_ptr<product::ProductServiceClient> productService);

    QCoro::Task<> signIn(QString email, QString password) override;
    QCoro::Task<bool> signUp(QJsonObject extraMetadata, QString email, QString fullName, QString password) override;
    QCoro::Task<> signOut() override;
    QCoro::Task<> verifySecondFactor(QString factorId, QString code) override;

    QCoro::Task<QList<SchoolMembership>> loadMemberships() override;
    QCoro::Task<std::optional<QString>> loadPlatformRole() override;
    QCoro::Task<std::optional<QJsonObject>> completeRegistration() override;
    QCoro::Task<> recordAudit(std::optional<QString> schoolId) override;

    std::optional<session::User> currentUser() const override;
    std::optional<session::Session> currentSession() const override;
    session::AuthSubscription authStateChanges(QObject* context, std::function<void(const session::AuthState&)> onEvent,
        std::function<void(const session::AuthException&)> onError) override;

private:
    // The id of the user's `person` row on the backend, or none; throws when the backend cannot answer.
    QCoro::Task<std::optional<QString>> backendPersonId(QString userId) const;

    std::shared_ptr<session::BackendClient> m_client;
    std::shared_ptr<product::ProductServiceClient> m_productService;
};

// The memberships of the user `userId` held in the local database: empty while it is not ready and when it fails.
QCoro::Task<QList<SchoolMembership>> localMemberships(QString userId);

} // namespace quillora::auth
