/*
 * Turns a viewer's role codes, account kind and membership into the list of cards the dashboard
 * shows, and decides whether the counts appear. No state is kept: each call works from the viewer
 * it is given. The order in which dashboardCards runs its tests is the order of the cards on the
 * page, so moving a test moves its card.
 */
#include "features/dashboard/domain/dashboard_cards.h"

#include "features/auth/domain/role_codes.h"
#include "features/home/domain/role_sections.h"

using namespace Qt::StringLiterals;

namespace quillora::dashboard {

namespace {

bool holdsAny(const QStringList& roles, std::initializer_list<QLatin1String> wanted)
{
    return std::any_of(wanted.begin(), wanted.end(), [&](QLatin1String role) { return roles.contains(role); });
}

bool isKind(const DashboardViewer& viewer, QStringView kind)
{
    return viewer.accountKind && *viewer.accountKind == kind;
}

} // namespace

DashRole dashRoleFor(const QStringList& roles)
{
    using namespace auth::role;
    // A proprietor who is also principal is passed on to the next test and reads as leadership;
    // owner is left for a proprietor without that role.
    if (roles.contains(proprietor) && !roles.contains(principal))
        return DashRole::owner;
    if (holdsAny(roles, {principal, proprietor, vicePrincipal}))
        return DashRole::leadership;
    if (holdsAny(roles, {teacher, classMaster, hod}))
        return DashRole::teacher;
    if (roles.contains(accountant))
        return DashRole::accountant;
    if (roles.contains(parent))
        return DashRole::parent;
    return DashRole::generic;
}

QList<DashboardCard> dashboardCards(const DashboardViewer& viewer)
{
    using namespace auth::role;
    const bool portalOnly = home::isPortalOnly(viewer.roles);
    const bool organisation = isKind(viewer, u"organization");
    const bool student = isKind(viewer, u"student");
    QList<DashboardCard> cards;
    if (viewer.handoverHeld)
        cards << DashboardCard::principalHandover;
    // At most one branch runs. The last one takes the first match of dashRoleFor, so a teacher who
    // is also a parent reads as teacher and, unless portal only, gets no children card.
    if (portalOnly && organisation)
        cards << DashboardCard::organisationAccount;
    else if (portalOnly && student)
        cards << DashboardCard::studentRecord << DashboardCard::mySubjects;
    else if (portalOnly || dashRoleFor(viewer.roles) == DashRole::parent)
        cards << DashboardCard::children;
    if (viewer.roles.contains(disciplineMaster))
        cards << DashboardCard::discipline;
    if (viewer.roles.contains(guidanceCounselor))
        cards << DashboardCard::guidance;
    if (!organisation)
        cards << DashboardCard::scholarships;
    // The membership test also protects the page, which dereferences the school id when it builds
    // this card, the calendar and the active school.
    if (viewer.hasMembership && holdsAny(viewer.roles, {principal, proprietor, vicePrincipal}))
        cards << DashboardCard::missingMarks;
    if (viewer.hasMembership && holdsAny(viewer.roles, {principal, vicePrincipal}))
        cards << DashboardCard::calendar;
    if (viewer.hasMembership)
        cards << DashboardCard::activeSchool;
    else if (!student && !organisation && !isKind(viewer, u"parent"))
        cards << DashboardCard::noSchool; // a parent's schools are those of the children card
    cards << DashboardCard::offlineSync;
    return cards;
}

bool showsCountRow(const DashboardViewer& viewer)
{
    return viewer.hasMembership && !home::isPortalOnly(viewer.roles);
}

} // namespace quillora::dashboard
