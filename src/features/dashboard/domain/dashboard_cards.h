#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillora::dashboard {

// The cards of the dashboard, in the order they stand.
enum class DashboardCard {
    principalHandover, // the codes a school's registrar passes on to its principal
    organisationAccount,
    studentRecord,
    mySubjects, // a student's elective subjects
    children,
    discipline,
    guidance,
    scholarships,
    missingMarks,
    calendar,
    activeSchool,
    noSchool,
    offlineSync,
};

// The dashboard's reading of a user's role codes; only `parent` changes which cards show.
enum class DashRole { owner, leadership, teacher, accountant, parent, generic };
DashRole dashRoleFor(const QStringList& roles);

// Who is looking at the dashboard.
struct DashboardViewer {
    QStringList roles; // of the active membership, empty without one
    std::optional<QString> accountKind; // of the sign-up, compared exactly
    bool hasMembership = false;
    bool handoverHeld = false; // a registration answer with a non-empty principal staff code is held
};

// The cards shown to the viewer, in order.
QList<DashboardCard> dashboardCards(const DashboardViewer& viewer);
// Whether the viewer gets the count row (and, on wide windows, the shortcut grid): members who are not portal only.
bool showsCountRow(const DashboardViewer& viewer);

} // namespace quillora::dashboard
