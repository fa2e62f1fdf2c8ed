#pragma once

#include "core/state/stream.h"
#include "features/report_templates/domain/template_rows.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace quillora::report_templates {

// A school's report templates, their published versions and their assignments in the local database
// (powerSyncDb): the only code that reads and writes those three tables. Holds no state; database errors rise
// to the caller, and the writes of one operation share one transaction.
class TemplateRepository {
public:
    // The template a class prints with for a period: the newest published version of the template assigned to
    // the class, else its level, else its school; without one the built-in the assignment names (the standard
    // one when none), with the period given. Always yields a template.
    QCoro::Task<ResolvedTemplate> resolve(ReportPeriod period, QString classId) const;

    // The school's templates that are not archived, by name, live.
    [[nodiscard]] state::Stream<QList<SchoolTemplateRow>> watch(QString schoolId) const;
    // Every assignment of the school, live.
    [[nodiscard]] state::Stream<QList<TemplateAssignment>> watchAssignments(QString schoolId) const;

    // A new school template copied from `source` under `name` (both languages); it records the built-in it
    // comes from and is not published. Returns its id.
    QCoro::Task<QString> create(ReportTemplate source, QString name, QString schoolId) const;
    QCoro::Task<> rename(QString templateId, QString name) const;
    // Changes the working copy only: what prints stays the published version.
    QCoro::Task<> saveDraft(QString templateId, ReportTemplate draft, QString name) const;
    // Freezes `published` as the template's next version and returns its number (1, 2, ...). The publisher is
    // recorded as given; the server records its own caller in its place.
    QCoro::Task<int> publish(QString templateId, QString name, std::optional<QString> publisherId, QString schoolId,
        ReportTemplate published) const;
    // Hides the template and removes every assignment that names it; its versions stay.
    QCoro::Task<> archive(QString templateId) const;
    // Gives a scope of the school (a class, else a level, else the whole school) a template for a period,
    // replacing what it had; with neither a template nor a built-in the scope falls back to the wider one.
    QCoro::Task<> assign(ReportPeriod period, QString schoolId, std::optional<QString> classId,
        std::optional<QString> templateId, std::optional<QString> baseId = std::nullopt,
        std::optional<QString> levelId = std::nullopt) const;
    // Several such choices in one transaction, in order: when one write fails none of them is kept.
    QCoro::Task<> assignAll(QString schoolId, QList<AssignmentChoice> choices) const;

    // A stored body under a template's id: a null body counts as "{}"; text that is not a JSON object gives
    // the standard built-in.
    static ReportTemplate decode(const QVariant& body, const QString& templateId);
};

} // namespace quillora::report_templates
