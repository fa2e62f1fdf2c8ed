#include "features/staff/domain/staff_role_label.h"

#include "l10n/app_localizations.h"

using namespace Qt::StringLiterals;

namespace quillora::staff {

QString staffRoleLabel(const l10n::AppLocalizations& texts, const QString& role)
{
    if (role == u"principal")
        return texts.roleNamePrincipal();
    if (role == u"proprietor")
        return texts.roleNameProprietor();
    if (role == u"class_master")
        return texts.roleNameClassMaster();
    if (role == u"hod")
        return texts.roleNameHod();
    if (role == u"vice_principal")
        return texts.roleNameVicePrincipal();
    if (role == u"accountant")
        return texts.roleNameAccountant();
    if (role == u"secretary")
        return texts.roleNameSecretary();
    if (role == u"school_it")
        return texts.roleNameSchoolIt();
    if (role == u"discipline_master")
        return texts.roleNameDisciplineMaster();
    if (role == u"guidance_counselor")
        return texts.roleNameGuidanceCounselor();
    return texts.roleNameTeacher();
}

} // namespace quillora::staff
