/*
 * Decides who may start a conversation with whom from sets of role codes. The opener is first
 * reduced to one Initiator by initiatorOf(), and mayOpen() then judges the candidate for that
 * kind. The sets are shared constants built on first use, and both functions test membership by
 * intersection, so a code found in none of them grants nothing.
 */
#include "quillora_domain/messaging/open_rule.h"

using namespace Qt::StringLiterals;

namespace quillora::domain::messaging {

namespace roles {

const QSet<QString>& leadership()
{
    static const QSet<QString> set {u"principal"_s, u"proprietor"_s, u"vice_principal"_s};
    return set;
}

const QSet<QString>& office()
{
    static const QSet<QString> set {u"secretary"_s, u"accountant"_s, u"school_it"_s};
    return set;
}

const QSet<QString>& teaching()
{
    static const QSet<QString> set {
        u"teacher"_s, u"class_master"_s, u"hod"_s, u"guidance_counselor"_s, u"discipline_master"_s};
    return set;
}

// The union of the three groups, so a code added to one of them counts as staff without a change
// here.
const QSet<QString>& staff()
{
    static const QSet<QString> set = leadership() + office() + teaching();
    return set;
}

const QSet<QString>& pastoral()
{
    static const QSet<QString> set {u"class_master"_s, u"hod"_s, u"guidance_counselor"_s};
    return set;
}

} // namespace roles

// The order settles mixed cases: a teacher who is also a guardian opens as teaching, and a teacher
// who is also an accountant as office.
Initiator initiatorOf(bool isGuardian, bool isPupil, const QSet<QString>& held)
{
    if (isPupil)
        return Initiator::student;
    if (held.intersects(roles::leadership()))
        return Initiator::leadership;
    if (held.intersects(roles::office()))
        return Initiator::office;
    if (held.intersects(roles::teaching()))
        return Initiator::teaching;
    return isGuardian ? Initiator::parent : Initiator::nobody;
}

bool mayOpen(const Candidate& candidate, Initiator initiator, const QSet<QString>& initiatorRoles)
{
    const bool leads = candidate.roles.intersects(roles::leadership());
    const bool office = candidate.roles.intersects(roles::office());
    const bool staff = candidate.roles.intersects(roles::staff());
    switch (initiator) {
    case Initiator::leadership:
    case Initiator::office:
        return true;
    case Initiator::student:
        return !candidate.isPupil && !leads && !office && staff && candidate.inScope;
    case Initiator::parent:
        // Tested before the office so that someone holding both a leadership and an office role
        // stays closed to parents.
        if (leads)
            return false;
        if (office)
            return true;
        return !candidate.isPupil && staff && candidate.inScope;
    case Initiator::teaching:
        if (staff)
            return true;
        if (candidate.isPupil)
            return candidate.inScope;
        // The pastoral check needs the opener's own roles, because Initiator::teaching no longer
        // tells a class master from a plain teacher.
        return candidate.isGuardian && candidate.inScope && initiatorRoles.intersects(roles::pastoral());
    case Initiator::nobody:
        break;
    }
    return false;
}

} // namespace quillora::domain::messaging
