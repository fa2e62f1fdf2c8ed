#include "features/settings/domain/settings_rules.h"

using namespace Qt::StringLiterals;

namespace quillora::settings {

namespace {

bool leadsSchool(const QStringList& roles)
{
    return roles.contains(u"principal"_s) || roles.contains(u"proprietor"_s);
}

} // namespace

const QList<PermissionLine>& rolePermissionLines()
{
    static const QList<PermissionLine> lines {
        {u"Enter marks (assigned)"_s, u"Teacher, Class master"_s},
        {u"Request corrections"_s, u"Class master, HOD"_s},
        {u"Issue report cards"_s, u"Class master"_s},
        {u"Sign report cards"_s, u"Vice-principal, Principal"_s},
        {u"Register exam candidates"_s, u"School IT"_s},
        {u"Record fee payment"_s, u"Accountant, Parent"_s},
        {u"Configure school"_s, u"Principal"_s},
        {u"Manage everything (all schools)"_s, u"Super Admin"_s},
    };
    return lines;
}

bool showsRecycleBin(const QStringList& roles)
{
    return leadsSchool(roles);
}

bool setsSchoolLanguage(const QStringList& roles)
{
    return leadsSchool(roles);
}

} // namespace quillora::settings
