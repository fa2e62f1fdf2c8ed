#pragma once

#include <QLatin1String>
#include <QStringList>

// The role codes stored in the `role` column of `role_assignment` (school roles and the portal roles) and in
// `platform_user` (the platform operators' roles).
namespace quillora::auth::role {

// Inside a school.
inline constexpr QLatin1String principal {"principal"};
inline constexpr QLatin1String proprietor {"proprietor"};
inline constexpr QLatin1String vicePrincipal {"vice_principal"};
inline constexpr QLatin1String disciplineMaster {"discipline_master"};
inline constexpr QLatin1String guidanceCounselor {"guidance_counselor"};
inline constexpr QLatin1String hod {"hod"};
inline constexpr QLatin1String classMaster {"class_master"};
inline constexpr QLatin1String accountant {"accountant"};
inline constexpr QLatin1String secretary {"secretary"};
inline constexpr QLatin1String schoolIt {"school_it"};
inline constexpr QLatin1String teacher {"teacher"};

// The portal.
inline constexpr QLatin1String parent {"parent"};
inline constexpr QLatin1String student {"student"};

// The platform's operators.
inline constexpr QLatin1String superAdmin {"super_admin"};
inline constexpr QLatin1String platformAdmin {"platform_admin"};
inline constexpr QLatin1String monitor {"monitor"};

// The school roles, in the order above.
inline QStringList schoolRoles()
{
    return {principal, proprietor, vicePrincipal, disciplineMaster, guidanceCounselor, hod, classMaster, accountant,
        secretary, schoolIt, teacher};
}

inline QStringList portalRoles()
{
    return {parent, student};
}

inline QStringList platformRoles()
{
    return {superAdmin, platformAdmin, monitor};
}

} // namespace quillora::auth::role
