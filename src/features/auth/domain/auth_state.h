#pragma once

#include "features/auth/domain/school_membership.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>
#include <variant>

namespace quillora::auth {

// A session exists and the user's memberships are being resolved, or a sign-in attempt is under way.
struct AuthLoading { };

// Nobody is signed in. `error` is the exception of the sign-in attempt that failed, passed on unchanged (the
// sign-in screen turns it into a text); every other signed-out case has none.
//
// `secondFactorId` is set when the password was right but the account has two-step sign-in: the user is not signed
// in until the code of that authenticator factor has been checked.
struct Unauthenticated {
    std::exception_ptr error;
    std::optional<QString> secondFactorId;
};

// The signed-in user.
struct Authenticated {
    QString userId; // the auth user's id; a `person` row carries it as `auth_user_id`
    QString email; // empty when the user has none
    QList<SchoolMembership> memberships; // in the order of SchoolMembership::fromAssignmentRows
    std::optional<QString> accountKind; // "account_kind" of the user's sign-up metadata
    std::optional<QString> activeSchoolId; // the school whose data the screens show
    std::optional<QString> platformRole; // "super_admin", "platform_admin", "monitor", or none

    // The membership of the active school; the first one when none matches (or no school is active); none
    // without memberships. Its roles are what every permission check receives.
    std::optional<SchoolMembership> activeMembership() const;
    // True exactly when the account kind is "student" (case counts).
    bool isStudentAccount() const;
    // The same user with `schoolId` as the active school.
    Authenticated copyWith(const QString& schoolId) const;
};

// The sign-in state: one of the three kinds above, told apart by type. It has no equality of its own, so every
// state published is a change.
//
//     if (const Authenticated* user = state.authenticated()) ...;
//     if (state.is<AuthLoading>()) ...;
class QuilloraAuthState {
public:
    using Kind = std::variant<AuthLoading, Unauthenticated, Authenticated>;

    QuilloraAuthState(AuthLoading loading)
        : m_kind(loading)
    {
    }
    QuilloraAuthState(Unauthenticated signedOut)
        : m_kind(std::move(signedOut))
    {
    }
    QuilloraAuthState(Authenticated user)
        : m_kind(std::move(user))
    {
    }

    template <typename T> bool is() const { return std::holds_alternative<T>(m_kind); }
    template <typename T> const T* as() const { return std::get_if<T>(&m_kind); }
    const Authenticated* authenticated() const { return as<Authenticated>(); }
    const Kind& kind() const { return m_kind; }

private:
    Kind m_kind;
};

// The signed-in user, or null when the state is not Authenticated.
const Authenticated* authenticatedOf(const QuilloraAuthState& state);

// The roles of the active membership when signed in, else an empty list (what the role predicates take).
QStringList activeRolesOf(const QuilloraAuthState& state);

// The active membership's school id when signed in with a membership, else none.
std::optional<QString> activeSchoolIdOf(const QuilloraAuthState& state);

} // namespace quillora::auth
