#pragma once

#include "quillora_domain/report_template/report_template.h"

#include <QList>
#include <QString>

#include <optional>

namespace quillora::report_templates {

using domain::templates::ReportPeriod;
using domain::templates::ReportTemplate;

// One of a school's templates as listed.
struct SchoolTemplateRow {
    QString id;
    QString name;
    ReportPeriod period = ReportPeriod::term;
    int publishedVersion = 0; // 0: never published
    ReportTemplate template_; // the working copy, under the row's id
};

// Which template a scope uses for a card period: a class (subClassId set), a level (levelId set) or the whole
// school (neither). `templateId` names a school template, `baseId` a built-in used when no published school
// template applies.
struct TemplateAssignment {
    std::optional<QString> baseId;
    std::optional<QString> levelId;
    ReportPeriod period = ReportPeriod::term;
    std::optional<QString> subClassId;
    std::optional<QString> templateId;

    friend bool operator==(const TemplateAssignment&, const TemplateAssignment&) = default;
};

// One scope's new choice for a card period, as `TemplateRepository::assignAll` writes it: a class (classId set),
// else a level (levelId set), else the whole school; with neither `templateId` nor `baseId` the scope loses its
// choice.
struct AssignmentChoice {
    ReportPeriod period = ReportPeriod::term;
    std::optional<QString> classId;
    std::optional<QString> levelId;
    std::optional<QString> templateId;
    std::optional<QString> baseId;

    friend bool operator==(const AssignmentChoice&, const AssignmentChoice&) = default;
};

// The template a class prints with, and the published version it comes from (none for a built-in).
struct ResolvedTemplate {
    ReportTemplate template_;
    std::optional<QString> versionId;
};

// The period a stored name gives; a missing or unknown name gives `term`.
ReportPeriod periodFromName(const QString& name);

// The assignment that applies to a class of a level for a period, among `assignments` in list order: the first
// of the class itself, else the last of its level, else the last of the whole school, else none.
std::optional<TemplateAssignment> effectiveAssignment(const QList<TemplateAssignment>& assignments,
    const std::optional<QString>& levelId, ReportPeriod period, const std::optional<QString>& classId);

} // namespace quillora::report_templates
