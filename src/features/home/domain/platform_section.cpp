/*
 * Holds the labels and icons of the operator console's sections and picks the three sections of
 * its bottom bar by role. The three lookup functions index one table by the enumerator's value.
 */
#include "features/home/domain/platform_section.h"

#include <array>

using namespace Qt::StringLiterals;

namespace quillora::home {

namespace {

struct PlatformInfo {
    const char16_t* label;
    const char16_t* icon;
    const char16_t* selectedIcon;
};

// The lines do not name their section, so their order is the only link to the enum: finance has
// the value 7 and thus gets the eighth line, labelled "Transactions".
constexpr std::array<PlatformInfo, 10> kPlatform {{
    {u"Overview", u"space_dashboard", u"dashboard"},
    {u"Schools", u"apartment", u"apartment"},
    {u"Organizations", u"corporate_fare", u"corporate_fare"},
    {u"Scholarships", u"workspace_premium", u"workspace_premium"},
    {u"Students", u"people_outline", u"people"},
    {u"Staff", u"badge", u"badge"},
    {u"Verify", u"verified_user", u"verified_user"},
    {u"Transactions", u"receipt_long", u"receipt_long"},
    {u"Accounts", u"manage_accounts", u"manage_accounts"},
    {u"Audit", u"policy", u"policy"},
}};

} // namespace

// This list is written out by hand, so a new enumerator has to be added here as well as to the
// table.
const QList<PlatformSection>& allPlatformSections()
{
    using P = PlatformSection;
    static const QList<PlatformSection> all {P::overview, P::schools, P::organizations, P::scholarships, P::students,
        P::staff, P::verify, P::finance, P::accounts, P::audit};
    return all;
}

QString platformLabel(PlatformSection section)
{
    return QString::fromUtf16(kPlatform[std::size_t(section)].label);
}

QString platformIcon(PlatformSection section)
{
    return QString::fromUtf16(kPlatform[std::size_t(section)].icon);
}

QString platformSelectedIcon(PlatformSection section)
{
    return QString::fromUtf16(kPlatform[std::size_t(section)].selectedIcon);
}

// The role is compared exactly, so an empty text or a different spelling such as "Super_Admin"
// also gets the last set.
QList<PlatformSection> platformTabsFor(const QString& platformRole)
{
    using P = PlatformSection;
    if (platformRole == u"super_admin")
        return {P::overview, P::schools, P::verify};
    if (platformRole == u"platform_admin")
        return {P::overview, P::verify, P::organizations};
    return {P::overview, P::schools, P::audit};
}

} // namespace quillora::home
