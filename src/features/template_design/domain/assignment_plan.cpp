/*
 * Translates between the assignment dialog's selections and stored template assignments. A target
 * is encoded by which id is set: a level id, a class id, or neither for the whole school. The
 * function that builds choices and the ones that look assignments up rely on this same encoding.
 */
#include "features/template_design/domain/assignment_plan.h"

using namespace Qt::StringLiterals;

namespace quillora::template_design {

QList<AssignmentChoice> assignmentChoices(const AssignmentRequest& request)
{
    struct Target {
        std::optional<QString> levelId;
        std::optional<QString> classId;
    };
    QList<Target> targets;
    switch (request.scope) {
    case AssignmentScope::wholeSchool:
        // A target with neither id stands for the whole school, so this scope always has one
        // target.
        targets.append(Target {});
        break;
    case AssignmentScope::chosenLevels:
        for (const QString& level : request.levelIds)
            targets.append({level, std::nullopt});
        break;
    case AssignmentScope::chosenClasses:
        for (const QString& subClass : request.classIds)
            targets.append({std::nullopt, subClass});
        break;
    }
    QList<AssignmentChoice> choices;
    if (targets.isEmpty())
        return choices;
    // Two periods and three levels give six choices: the three levels for the first period, then
    // the three for the second. Without periods the loop adds nothing.
    for (const ReportPeriod period : request.periods) {
        for (const Target& target : targets)
            choices.append({period, target.classId, target.levelId, request.templateId, request.baseId});
    }
    return choices;
}

std::optional<TemplateAssignment> exactAssignment(const QList<TemplateAssignment>& assignments, ReportPeriod period,
    const std::optional<QString>& levelId, const std::optional<QString>& classId)
{
    // An absent id matches only an absent id, so a search without a level skips assignments that
    // name one.
    for (const TemplateAssignment& assignment : assignments) {
        if (assignment.period == period && assignment.levelId == levelId && assignment.subClassId == classId)
            return assignment;
    }
    return std::nullopt;
}

ChoiceOrigin originOf(
    const QList<TemplateAssignment>& assignments, ReportPeriod period, const QString& levelId, const QString& classId)
{
    // A class's own assignment carries no level id, so it is looked up without the level.
    if (exactAssignment(assignments, period, std::nullopt, classId))
        return ChoiceOrigin::ownChoice;
    if (exactAssignment(assignments, period, levelId, std::nullopt))
        return ChoiceOrigin::fromLevel;
    return ChoiceOrigin::schoolDefault;
}

PickedTemplate parsePickedTemplate(const QString& value)
{
    // "t:42" gives the template id "42". The prefix alone gives an id that is set but empty,
    // unlike the empty text, which sets neither id.
    if (value.startsWith(u"t:"))
        return {value.mid(2), std::nullopt};
    if (value.startsWith(u"b:"))
        return {std::nullopt, value.mid(2)};
    return {};
}

} // namespace quillora::template_design
