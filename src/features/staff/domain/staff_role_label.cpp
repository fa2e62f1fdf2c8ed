/*
 * Gives a staff role code its name from the shared role names, with the teacher's name as the
 * fallback.
 */
#include "features/staff/domain/staff_role_label.h"

#include "features/auth/domain/role_names.h"
#include "l10n/app_localizations.h"

using namespace Qt::StringLiterals;

namespace quillora::staff {

QString staffRoleLabel(const l10n::AppLocalizations& texts, const QString& role)
{
    return auth::roleName(texts, role).value_or(texts.roleNameTeacher());
}

} // namespace quillora::staff
