#pragma once

#include "features/report_templates/data/template_repository.h"
#include "features/template_design/domain/template_scopes.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace quillora::template_design {

// What the assignment dialog gives a template to, and what it offers: the school's levels and classes as they
// stood when it opened.
struct UseForInputs {
    QString title;
    report_templates::ReportPeriod period = report_templates::ReportPeriod::term;
    std::optional<QString> templateId; // a published school template
    std::optional<QString> baseId; // or a built-in
    QString schoolId;
    QList<TemplateLevel> levels;
    QList<TemplateClass> classes;
    report_templates::TemplateRepository repository;
};

// Asks on which cards and for whom the template is used, then writes every choice in one transaction and says
// how many were saved; with nothing to apply it says so and writes nothing; when the write fails nothing is
// kept and the message says so. Messages show at the bottom of `page`'s window.
QCoro::Task<> useFor(QWidget* page, UseForInputs inputs);

} // namespace quillora::template_design
