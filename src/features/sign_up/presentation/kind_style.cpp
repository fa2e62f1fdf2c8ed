/*
 * Maps an account kind to what the sign-up screens show for it, and lists the coded choices of the
 * two pickers. The functions keep no state: texts come from the localizations passed in and
 * colours from the theme current at the call, so callers ask again after a change of language or
 * theme. The switches over the kind have no default branch, so a new kind needs a case in each of
 * them or it gets the empty result after the switch.
 */
#include "features/sign_up/presentation/kind_style.h"

#include "core/theme/quillora_theme.h"
#include "l10n/app_localizations.h"

using namespace Qt::StringLiterals;

namespace quillora::sign_up {

using auth::AccountKind;

// Gives a name, not an image; the guide panel draws it at size 40 and the mobile details page at
// 20.
QString kindIcon(AccountKind kind)
{
    switch (kind) {
    case AccountKind::staff:
        return u"badge"_s;
    case AccountKind::parent:
        return u"family_restroom"_s;
    case AccountKind::student:
        return u"school"_s;
    case AccountKind::school:
        return u"domain"_s;
    case AccountKind::organization:
        return u"business"_s;
    }
    return {};
}

// Staff, for example, gets #3f51b5 on a light theme and #9fa8da on a dark one. Callers that put
// the result in a style sheet must set that sheet again when the theme changes.
QColor kindAccent(AccountKind kind)
{
    // Deep tones on the light theme's surfaces, light ones on the dark theme's: 3:1 at least either way.
    const bool dark = theme::currentTheme().isDark();
    switch (kind) {
    case AccountKind::staff:
        return dark ? QColor(0x9F, 0xA8, 0xDA) : QColor(0x3F, 0x51, 0xB5);
    case AccountKind::parent:
        return dark ? QColor(0x4D, 0xB6, 0xAC) : QColor(0x00, 0x79, 0x6B);
    case AccountKind::student:
        return dark ? QColor(0xFF, 0xB7, 0x4D) : QColor(0xC5, 0x4A, 0x00);
    case AccountKind::school:
        return dark ? QColor(0xCE, 0x93, 0xD8) : QColor(0x6A, 0x1B, 0x9A);
    case AccountKind::organization:
        return dark ? QColor(0x64, 0xB5, 0xF6) : QColor(0x00, 0x67, 0xA8);
    }
    return {};
}

// Turns round together with the accents: a dark theme's accents are light, so what lies on them
// takes the theme's surface colour, while a light theme's deep accents carry white.
QColor onKindAccent()
{
    return theme::currentTheme().isDark() ? theme::themeColor(theme::ColorRole::surface) : QColor(Qt::white);
}

QString kindTitle(AccountKind kind, const l10n::AppLocalizations& texts)
{
    switch (kind) {
    case AccountKind::staff:
        return texts.signUpKindStaffTitle();
    case AccountKind::parent:
        return texts.signUpKindParentTitle();
    case AccountKind::student:
        return texts.roleNameStudent();
    case AccountKind::school:
        return texts.signUpKindSchoolTitle();
    case AccountKind::organization:
        return texts.signUpKindOrganizationTitle();
    }
    return {};
}

QString kindBlurb(AccountKind kind, const l10n::AppLocalizations& texts)
{
    switch (kind) {
    case AccountKind::staff:
        return texts.signUpKindStaffBlurb();
    case AccountKind::parent:
        return texts.signUpKindParentBlurb();
    case AccountKind::student:
        return texts.signUpKindStudentBlurb();
    case AccountKind::school:
        return texts.signUpKindSchoolBlurb();
    case AccountKind::organization:
        return texts.signUpKindOrganizationBlurb();
    }
    return {};
}

// Three strings for each kind, in the order shown. GuidePanel puts string i into its label i and
// has three labels, so a fourth string would not appear.
QStringList kindBullets(AccountKind kind, const l10n::AppLocalizations& texts)
{
    switch (kind) {
    case AccountKind::staff:
        return {texts.signUpGuideStaffBullet1(), texts.signUpGuideStaffBullet2(), texts.signUpGuideStaffBullet3()};
    case AccountKind::parent:
        return {texts.signUpGuideParentBullet1(), texts.signUpGuideParentBullet2(), texts.signUpGuideParentBullet3()};
    case AccountKind::student:
        return {
            texts.signUpGuideStudentBullet1(), texts.signUpGuideStudentBullet2(), texts.signUpGuideStudentBullet3()};
    case AccountKind::school:
        return {texts.signUpGuideSchoolBullet1(), texts.signUpGuideSchoolBullet2(), texts.signUpGuideSchoolBullet3()};
    case AccountKind::organization:
        return {texts.signUpGuideOrganizationBullet1(), texts.signUpGuideOrganizationBullet2(),
            texts.signUpGuideOrganizationBullet3()};
    }
    return {};
}

// Only the second of each pair is translated. The first is the code the picker stores as item
// data, passes to setOrgType() and later searches for to select the current value, so renaming a
// code means a value held under the old one no longer matches an entry.
QList<std::pair<QString, QString>> organizationTypes(const l10n::AppLocalizations& texts)
{
    return {{u"company"_s, texts.signUpOrgTypeCompany()}, {u"ngo"_s, texts.signUpOrgTypeNgo()},
        {u"library"_s, texts.navLibrary()}, {u"print_press"_s, texts.signUpOrgTypePrintPress()},
        {u"university"_s, texts.signUpOrgTypeUniversity()}, {u"book_group"_s, texts.signUpOrgTypeBookGroup()}};
}

// Paired like the organization types, with the code going to setSchoolRole().
QList<std::pair<QString, QString>> schoolRoles(const l10n::AppLocalizations& texts)
{
    return {{u"principal"_s, texts.signUpSchoolRolePrincipal()}, {u"proprietor"_s, texts.signUpSchoolRoleProprietor()}};
}

} // namespace quillora::sign_up
