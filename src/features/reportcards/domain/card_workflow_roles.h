#pragma once

#include "quillora_domain/reportcards/report_card_parts.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillora::reportcards {

// The workflow steps a member may take on a pupil's card of the given status, in the order the sheet offers
// them: "issue" on a draft for the class master and the leaders (principal, proprietor), "sign_vp" on an issued
// card for a vice-principal, "sign_principal" on an issued or vp-signed card for a leader, and "release" on a
// signed card for a leader, except for a pupil whose results are held for fees, whose card stays with the school.
QStringList cardActionsFor(const QString& status, const QStringList& roles, bool heldForFees);

// A step the class cards viewer runs on every card of the class at once: its action (as for one card) and the
// statuses of the cards it moves.
struct BulkStep {
    QString action;
    QStringList statuses;
    friend bool operator==(const BulkStep&, const BulkStep&) = default;
};

// The bulk steps a member may run, in this order: "issue" on drafts for the class master and the leaders,
// "sign_vp" on issued cards for a vice-principal, "sign_principal" on issued and vp-signed cards and "release"
// on signed cards for a leader. A released card is never moved.
QList<BulkStep> bulkStepsFor(const QStringList& roles);

// Whom a member signs as: a leader as the principal, else a vice-principal as such; none for anybody else.
std::optional<SignerRole> signerRoleFor(const QStringList& roles);

// Which classes the report cards page offers a member.
enum class ClassReach {
    everyClass, // the school's leadership and office
    taughtClasses, // the classes the member teaches, leads or whose subjects their department heads
    ownCard, // a pupil: only their own class, and in it only their own card
};

ClassReach classReachOf(const QStringList& roles);

} // namespace quillora::reportcards
