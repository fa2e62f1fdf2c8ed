#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quillora::reportcards {

// The workflow steps a member may take on a pupil's card of the given status, in the order the sheet offers
// them: "issue" on a draft for the class master and the leaders (principal, proprietor), "sign_vp" on an issued
// card for a vice-principal, "sign_principal" on an issued or vp-signed card for a leader, and "release" on a
// signed card for a leader, except for a pupil whose results are held for fees, whose card stays with the school.
QStringList cardActionsFor(const QString& status, const QStringList& roles, bool heldForFees);

// Which classes the report cards page offers a member.
enum class ClassReach {
    everyClass, // the school's leadership and office
    taughtClasses, // the classes the member teaches, leads or whose subjects their department heads
    ownCard, // a pupil: only their own class, and in it only their own card
};

ClassReach classReachOf(const QStringList& roles);

} // namespace quillora::reportcards
