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
    if ((status == u"issued" || status == u"vp_signed") && leader)
        actions << u"sign_principal"_s;
    if (status == u"signed" && leader && !heldForFees)
        actions << u"release"_s;
    return actions;
}

ClassReach classReachOf(const QStringList& roles)
{
    if (holdsAny(roles,
            {u"principal"_s, u"proprietor"_s, u"vice_principal"_s, u"school_it"_s, u"secretary"_s,
                u"discipline_master"_s, u"guidance_counselor"_s}))
        return ClassReach::everyClass;
    if (holdsAny(roles, {u"hod"_s, u"class_master"_s, u"teacher"_s}))
        return ClassReach::taughtClasses;
    if (roles.contains(u"student"_s))
        return ClassReach::ownCard;
    return ClassReach::taughtClasses;
}

} // namespace quillora::reportcards
