/*
 * Turns a member's roles into one reach over pupils' marks, plus the id that reach is looked up
 * by. The roles are tried from the widest reach to the narrowest and the first match decides. The
 * result can key a hash, as its hash is built from the same three fields its equality compares.
 */
#include "features/assessment/domain/grades_viewer.h"

#include "features/auth/domain/role_codes.h"
#include "features/auth/domain/role_predicates.h"

#include <QHashFunctions>

#include <algorithm>

namespace quillora::assessment {
namespace {

bool holdsAny(const QStringList& roles, std::initializer_list<QLatin1String> wanted)
{
    return std::any_of(wanted.begin(), wanted.end(), [&](QLatin1String role) { return roles.contains(role); });
}

} // namespace

size_t qHash(const GradesViewer& viewer, size_t seed) noexcept
{
    return qHashMulti(seed, viewer.schoolId, int(viewer.reach), viewer.who);
}

std::optional<GradesViewer> gradesViewerFor(const QString& schoolId, const QStringList& roles,
    const std::optional<QString>& personId, const std::optional<QString>& authUserId)
{
    // A guidance counsellor follows pupils across the school: the panel lists them all, as it does for leaders.
    if (auth::canViewAllAcademics(roles) || roles.contains(auth::role::guidanceCounselor))
        return GradesViewer {schoolId, GradesReach::school, {}};
    const auto withWho = [&](GradesReach reach, const std::optional<QString>& who) -> std::optional<GradesViewer> {
        if (!who || who->isEmpty())
            return std::nullopt;
        return GradesViewer {schoolId, reach, *who};
    };
    // A matched role does not fall through: a teacher who is also a pupil gets none while the
    // person id is missing, even with a sign-in user known.
    if (holdsAny(roles, {auth::role::teacher, auth::role::classMaster, auth::role::hod}))
        return withWho(GradesReach::taught, personId);
    if (roles.contains(auth::role::parent))
        return withWho(GradesReach::children, personId);
    if (roles.contains(auth::role::student))
        return withWho(GradesReach::self, authUserId);
    return std::nullopt;
}

} // namespace quillora::assessment
