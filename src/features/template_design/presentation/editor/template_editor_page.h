#pragma once

#include "features/report_templates/data/template_repository.h"

#include <quillora_domain/report_template/report_template.h>

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>

namespace quillora::template_design {

// What the template list gives the editor when it opens one of the school's templates; the editor never changes
// these.
struct TemplateEditorInputs {
    QString schoolId;
    // The school template row being edited; also the editor's identity (another id gives a fresh editor).
    QString templateId;
    domain::templates::ReportTemplate templ;
    QString name;
    // The template was copied for the school just before the editor opened: the first-open notice shows.
    bool copied = false;
    // Runs after every successful publish (the list assigns a class's own copy once it is published).
    std::function<QCoro::Task<>()> afterPublish;
    // Shows the template list again.
    std::function<void()> close;
    report_templates::TemplateRepository repository;
};

// The screen on which a school designs its own copy of a report card template, block by block.
class TemplateEditorPage : public QWidget {
    Q_OBJECT
public:
    explicit TemplateEditorPage(TemplateEditorInputs inputs, QWidget* parent = nullptr);
    ~TemplateEditorPage() override;

private:
    TemplateEditorInputs m_inputs;
};

} // namespace quillora::template_design
