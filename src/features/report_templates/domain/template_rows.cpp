/*
 * Reads a period from its stored name and picks the one assignment that applies to a class, in a
 * single pass over a list that may mix periods and scopes.
 */
#include "features/report_templates/domain/template_rows.h"

namespace quillora::report_templates {

ReportPeriod periodFromName(const QString& name)
{
    return domain::templates::enumFromName<ReportPeriod>(name).value_or(ReportPeriod::term);
}

std::optional<TemplateAssignment> effectiveAssignment(const QList<TemplateAssignment>& assignments,
    const std::optional<QString>& levelId, ReportPeriod period, const std::optional<QString>& classId)
{
    std::optional<TemplateAssignment> level;
    std::optional<TemplateAssignment> school;
    for (const TemplateAssignment& assignment : assignments) {
        if (assignment.period != period)
            continue;
        if (classId && assignment.subClassId == classId)
            return assignment;
        // Level and school matches are only remembered, because an assignment of the class itself
        // may still follow and wins at once.
        if (!assignment.subClassId && levelId && assignment.levelId == levelId)
            level = assignment;
        else if (!assignment.subClassId && !assignment.levelId)
            school = assignment;
    }
    return level ? level : school;
}

} // namespace quillora::report_templates
