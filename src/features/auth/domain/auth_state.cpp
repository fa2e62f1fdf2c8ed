/*
 * Answers which membership, roles and school a sign-in state stands for. The roles and the school
 * id both come through Authenticated::activeMembership, so for one state they belong to the same
 * membership.
 */
#include "features/auth/domain/auth_state.h"

using namespace Qt::StringLiterals;

namespace quillora::auth {

std::optional<SchoolMembership> Authenticated::activeMembership() const
{
    if (memberships.isEmpty())
        return std::nullopt;
    if (activeSchoolId) {
        for (const SchoolMembership& membership : memberships) {
            if (membership.schoolId == *activeSchoolId)
                return membership;
        }
    }
    // With schools s1 and s2 and an active id of s3, or no active id, this gives s1.
    return memberships.front();
}

bool Authenticated::isStudentAccount() const
{
    return accountKind == u"student"_s;
}

Authenticated Authenticated::copyWith(const QString& schoolId) const
{
    Authenticated copy = *this;
    // The id is not checked against the memberships; one that matches none makes activeMembership
    // fall back to the first.
    copy.activeSchoolId = schoolId;
    return copy;
}

const Authenticated* authenticatedOf(const QuilloraAuthState& state)
{
    // The pointer leads into `state` and is valid only while that object lives and is not
    // reassigned.
    return state.authenticated();
}

QStringList activeRolesOf(const QuilloraAuthState& state)
{
    if (const Authenticated* user = authenticatedOf(state)) {
        if (const std::optional<SchoolMembership> membership = user->activeMembership())
            return membership->roles;
    }
    return {};
}

// The id is that of the membership found, so it can differ from the activeSchoolId field when that
// field matches none.
std::optional<QString> activeSchoolIdOf(const QuilloraAuthState& state)
{
    if (const Authenticated* user = authenticatedOf(state)) {
        if (const std::optional<SchoolMembership> membership = user->activeMembership())
            return membership->schoolId;
    }
    return std::nullopt;
}

} // namespace quillora::auth
