#include "features/auth/data/auth_repository.h"

using namespace Qt::StringLiterals;

namespace quillora::auth {

bool AuthRepository::hasRegistrationIntent() const
{
    const std::optional<session::User> user = currentUser();
    if (!user)
        return false;
    const QJsonValue kind = user->userMetadata.value("account_kind"_L1);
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
