#pragma once

#include "features/profile/domain/mfa_factor.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace quillora::session {
class BackendClient;
}

namespace quillora::profile {

// The signed-in user's authenticator factors on the auth service. Errors of the service rise to the caller.
class MfaRepository {
public:
    explicit MfaRepository(std::shared_ptr<session::BackendClient> client);

    // Every factor, verified or not, in the service's order.
    QCoro::Task<QList<MfaFactor>> listFactors() const;
    // A new, unconfirmed TOTP factor named "Authenticator".
    QCoro::Task<MfaEnrollment> enrollTotp() const;
    // Challenges the factor and verifies the code in one step; a wrong or expired code fails.
    QCoro::Task<> verifyEnrollment(QString code, QString factorId) const;
    QCoro::Task<> remove(QString factorId) const;

private:
    std::shared_ptr<session::BackendClient> m_client;
};

} // namespace quillora::profile
