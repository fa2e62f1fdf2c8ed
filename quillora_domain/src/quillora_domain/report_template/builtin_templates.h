#pragma once

#include "quillora_domain/report_template/report_template.h"

#include <vector>

namespace quillora::domain::templates {

// The ten templates that ship with the application, and the blank one.
class BuiltinTemplates {
public:
    // The template with exactly that id (gallery first, then the further list); `builtin:standard` for any
    // other id, the empty one included.
    static const ReportTemplate& byId(const QString& id);
    // Offered to schools, in order: standard, classic-annual, technical-college, primary-panels,
    // bordered-grades, competency-grades.
    static const std::vector<ReportTemplate>& gallery();
    // Reachable by id only: cm-secondary-term, cm-secondary-annual, cm-primary, competency.
    static const std::vector<ReportTemplate>& further();
    // Id empty, no blocks, every setting at its default: where no template is known yet.
    static const ReportTemplate& blank();
    // Whether an id is of the built-in kind ("builtin:" followed by a name).
    static bool isBuiltinId(QStringView id);
};

} // namespace quillora::domain::templates
