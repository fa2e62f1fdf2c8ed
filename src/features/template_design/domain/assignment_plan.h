#pragma once

#include "features/report_templates/domain/template_rows.h"

#include <QList>
#include <QString>

#include <optional>

namespace quillora::template_design {

using report_templates::AssignmentChoice;
using report_templates::ReportPeriod;
using report_templates::TemplateAssignment;

// Who a template is given to in the assignment dialog.
enum class AssignmentScope { wholeSchool, chosenLevels, chosenClasses };

// What the assignment dialog holds when "Apply" is pressed: the periods, levels and classes in the order they
// were chosen, and the template (a school template or a built-in) being given.
struct AssignmentRequest {
    QList<ReportPeriod> periods;
    AssignmentScope scope = AssignmentScope::wholeSchool;
    QList<QString> levelIds;
    QList<QString> classIds;
    std::optional<QString> templateId;
    std::optional<QString> baseId;
};

// One choice per period and target (period by period, targets in order); empty when no period is chosen or
// the scope in force has nothing chosen: then nothing is to be written.
QList<AssignmentChoice> assignmentChoices(const AssignmentRequest& request);

// Where a class's choice comes from for a period.
enum class ChoiceOrigin { ownChoice, fromLevel, schoolDefault };

// The first assignment of the period whose level and class are exactly these (none equals none).
std::optional<TemplateAssignment> exactAssignment(const QList<TemplateAssignment>& assignments, ReportPeriod period,
    const std::optional<QString>& levelId, const std::optional<QString>& classId);

// A class of a level: its own choice, else its level's, else the school's.
ChoiceOrigin originOf(
    const QList<TemplateAssignment>& assignments, ReportPeriod period, const QString& levelId, const QString& classId);

// What a scope picker's value names: "t:" and a school template's id, "b:" and a built-in's id, or the empty
// text for neither (the scope falls back to the wider one).
struct PickedTemplate {
    std::optional<QString> templateId;
    std::optional<QString> baseId;
};
PickedTemplate parsePickedTemplate(const QString& value);

} // namespace quillora::template_design
