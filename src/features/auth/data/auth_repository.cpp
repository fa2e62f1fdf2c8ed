/*
 * Holds the answers that follow from currentSession() and currentUser() alone, so implementations
 * share them, along with a default second step that fails.
 */
#include "features/auth/data/auth_repository.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace quillora::auth {

QCoro::Task<> AuthRepository::verifySecondFactor(QString, QString)
{
    throw std::logic_error("This sign-in has no second step");
    // This makes the function a coroutine, so the exception is kept in the task and rises when it
    // is awaited, not at the call.
    co_return;
}

std::optional<QString> AuthRepository::pendingSecondFactor() const
{
    const std::optional<session::Session> session = currentSession();
    if (!session || session->assuranceLevel() == u"aal2")
        return std::nullopt;
    for (const session::Factor& factor : session->user.factors) {
        // Unverified factors and other types are passed over; the first match wins.
        if (factor.isVerified() && factor.factorType == u"totp")
            return factor.id;
    }
    return std::nullopt;
}

bool AuthRepository::hasRegistrationIntent() const
{
    const std::optional<session::User> user = currentUser();
    if (!user)
        return false;
    const QJsonValue kind = user->userMetadata.value("account_kind"_L1);
    // A number or a boolean counts here too, whereas accountKindOf accepts text only.
    return !kind.isUndefined() && !kind.isNull();
}

std::optional<QString> accountKindOf(const session::User& user)
{
    const QJsonValue kind = user.userMetadata.value("account_kind"_L1);
    if (!kind.isString())
        return std::nullopt;
    return kind.toString();
}

} // namespace quillora::auth
