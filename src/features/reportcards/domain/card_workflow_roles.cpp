/*
 * Translates the role names a member holds into what they may do with report cards: the steps on
 * one card or a whole class, the signer they stand for and the classes they reach. Steps add up
 * over several roles, while signer and reach come from the first matching test, widest role first.
 * cardActionsFor() and bulkStepsFor() each spell out the role and status rules, so a change to one
 * usually needs the same change in the other.
 */
#include "features/reportcards/domain/card_workflow_roles.h"

using namespace Qt::StringLiterals;

namespace quillora::reportcards {

namespace {

bool holdsAny(const QStringList& roles, std::initializer_list<QString> wanted)
{
    for (const QString& role : wanted) {
        if (roles.contains(role))
            return true;
    }
    return false;
}

} // namespace

QStringList cardActionsFor(const QString& status, const QStringList& roles, bool heldForFees)
{
    const bool leader = holdsAny(roles, {u"principal"_s, u"proprietor"_s});
    QStringList actions;
    if (status == u"draft" && (leader || roles.contains(u"class_master"_s)))
        actions << u"issue"_s;
    if (status == u"issued" && roles.contains(u"vice_principal"_s))
        actions << u"sign_vp"_s;
    // A vice-principal's signature is not required first. On an issued card, a member who is both
    // vice-principal and principal is offered "sign_vp" and then "sign_principal".
    if ((status == u"issued" || status == u"vp_signed") && leader)
        actions << u"sign_principal"_s;
    if (status == u"signed" && leader && !heldForFees)
        actions << u"release"_s;
    // Empty for a released card and for any status not named above.
    return actions;
}

QList<BulkStep> bulkStepsFor(const QStringList& roles)
{
    const bool leader = holdsAny(roles, {u"principal"_s, u"proprietor"_s});
    QList<BulkStep> steps;
    if (leader || roles.contains(u"class_master"_s))
        steps.append({u"issue"_s, {u"draft"_s}});
    if (roles.contains(u"vice_principal"_s))
        steps.append({u"sign_vp"_s, {u"issued"_s}});
    if (leader) {
        steps.append({u"sign_principal"_s, {u"issued"_s, u"vp_signed"_s}});
        // A hold for fees concerns a single pupil and is not an input here, unlike in
        // cardActionsFor().
        steps.append({u"release"_s, {u"signed"_s}});
    }
    return steps;
}

std::optional<SignerRole> signerRoleFor(const QStringList& roles)
{
    if (holdsAny(roles, {u"principal"_s, u"proprietor"_s}))
        return SignerRole::principal;
    if (roles.contains(u"vice_principal"_s))
        return SignerRole::vicePrincipal;
    return std::nullopt;
}

ClassReach classReachOf(const QStringList& roles)
{
    // The tests run from the widest reach to the narrowest, so a teacher who is also the secretary
    // reaches every class.
    if (holdsAny(roles,
            {u"principal"_s, u"proprietor"_s, u"vice_principal"_s, u"school_it"_s, u"secretary"_s,
                u"discipline_master"_s, u"guidance_counselor"_s}))
        return ClassReach::everyClass;
    if (holdsAny(roles, {u"hod"_s, u"class_master"_s, u"teacher"_s}))
        return ClassReach::taughtClasses;
    if (roles.contains(u"student"_s))
        return ClassReach::ownCard;
    // No role, or none named above, is treated like a teacher.
    return ClassReach::taughtClasses;
}

} // namespace quillora::reportcards
