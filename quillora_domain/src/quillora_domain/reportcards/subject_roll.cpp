/*
 * Decides who takes a subject from the rules of subject groups and the pupils' stored choices.
 * fromRows sorts a group's rows into core and electives, takes answers for one pupil from those
 * sets, and takers repeats that over a list of pupils. check tests a proposed choice against the
 * same sets before it is relied on.
 */
#include "quillora_domain/reportcards/subject_roll.h"

#include <algorithm>

namespace quillora::reportcards {

SubjectGroup SubjectGroup::fromRows(std::optional<int> maxElectives, const QList<SubjectGroupMember>& members)
{
    SubjectGroup group {.maxElectives = maxElectives};
    for (const SubjectGroupMember& member : members) {
        if (!member.isCompulsory || *member.isCompulsory == 1)
            group.core.insert(member.subjectId);
        else
            group.electives.insert(member.subjectId);
    }
    return group;
}

namespace SubjectRoll {

bool takes(const QHash<QString, SubjectGroup>& groups, const QList<SubjectSelection>& selections,
    const std::optional<QString>& groupId, const QString& subjectId, const QString& termId)
{
    // The end iterator stands both for a pupil without a group and for a group id missing from
    // `groups`; either way the pupil takes every subject.
    const auto group = groupId ? groups.constFind(*groupId) : groups.cend();
    if (group == groups.cend())
        return true;
    if (group->core.contains(subjectId))
        return true;
    if (!group->electives.contains(subjectId))
        return false;
    // The pupil's id is not compared here, so `selections` must hold one pupil's choices; takers
    // ensures this by splitting them first.
    return std::any_of(selections.begin(), selections.end(), [&](const SubjectSelection& selection) {
        return selection.subjectId == subjectId && (!selection.termId || *selection.termId == termId);
    });
}

QSet<QString> takers(const QHash<QString, SubjectGroup>& groups, const QList<SubjectSelection>& selections,
    const QList<GroupMembership>& pupils, const QString& subjectId, const QString& termId)
{
    QHash<QString, QList<SubjectSelection>> byPupil;
    for (const SubjectSelection& selection : selections)
        byPupil[selection.studentId].append(selection);
    QSet<QString> ids;
    for (const GroupMembership& pupil : pupils) {
        // value() gives an empty list for a pupil who chose nothing, which leaves the core
        // subjects of a known group.
        if (takes(groups, byPupil.value(pupil.id), pupil.groupId, subjectId, termId))
            ids.insert(pupil.id);
    }
    return ids;
}

std::optional<ChoiceProblem> check(const QSet<QString>& chosen, const SubjectGroup& group)
{
    const bool allElectives = std::all_of(
        chosen.begin(), chosen.end(), [&](const QString& subject) { return group.electives.contains(subject); });
    if (!allElectives)
        return ChoiceProblem::notAnElective;
    // With a maximum of 2, two electives pass and three are tooMany; without a maximum the number
    // is not limited.
    if (group.maxElectives && *group.maxElectives < chosen.size())
        return ChoiceProblem::tooMany;
    return std::nullopt;
}

} // namespace SubjectRoll

} // namespace quillora::reportcards
