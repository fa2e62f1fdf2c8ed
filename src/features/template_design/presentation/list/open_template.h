#pragma once

#include "quillora_domain/report_template/report_template.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

namespace quillora::template_design {

// The school template the report templates section shows in the editor in place of the list.
struct OpenTemplate {
    QString templateId;
    domain::templates::ReportTemplate templ;
    QString name;
    bool copied = false; // copied just now: the editor's first-open notice shows
    std::function<QCoro::Task<>()> afterPublish; // empty: none
};

using OpenTemplateAction = std::function<void(OpenTemplate)>;

} // namespace quillora::template_design
