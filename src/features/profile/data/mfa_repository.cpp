/*
 * Passes two-step sign-in calls to the auth client and turns its answers into the profile's own
 * types. Enrolment has two steps: enrollTotp() returns a factor's id and secret, then
 * verifyEnrollment() confirms it with that id and a code. The constructor refuses a null client,
 * so the methods use it without a check.
 */
#include "features/profile/data/mfa_repository.h"

#include "core/session/backend_client.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace quillora::profile {

MfaRepository::MfaRepository(std::shared_ptr<session::BackendClient> client)
    : m_client(std::move(client))
{
    if (!m_client)
        throw std::logic_error("Two-step sign-in needs a backend client");
}

QCoro::Task<QList<MfaFactor>> MfaRepository::listFactors() const
{
    const session::FactorList list = co_await m_client->auth().mfa().listFactors();
    QList<MfaFactor> factors;
    for (const session::Factor& factor : list.all) {
        // A factor without a name gets the one that enrollTotp() gives to new factors.
        const QString name
            = factor.friendlyName.isEmpty() ? QString::fromLatin1(authenticatorName) : factor.friendlyName;
        factors.append(MfaFactor {factor.id, name, factor.isVerified()});
    }
    co_return factors;
}

QCoro::Task<MfaEnrollment> MfaRepository::enrollTotp() const
{
    const QString name = QString::fromLatin1(authenticatorName);
    const session::EnrolledFactor enrolled = co_await m_client->auth().mfa().enroll(name);
    // No authenticator can make codes without the secret, so an empty one fails here and not later
    // at verification.
    if (enrolled.secret.isEmpty())
        throw std::runtime_error("the server did not return a TOTP secret");
    co_return MfaEnrollment {enrolled.id, enrolled.secret, enrolled.uri};
}

QCoro::Task<> MfaRepository::verifyEnrollment(QString code, QString factorId) const
{
    co_await m_client->auth().mfa().challengeAndVerify(factorId, code);
}

QCoro::Task<> MfaRepository::remove(QString factorId) const
{
    co_await m_client->auth().mfa().unenroll(factorId);
}

} // namespace quillora::profile
