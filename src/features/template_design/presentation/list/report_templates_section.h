#pragma once

#include "features/template_design/presentation/list/open_template.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace quillora::template_design {

// The home shell's report templates section: the school's template list or, in its place, the editor on one of
// the school's templates. Shows nothing without a signed-in user with an active school.
class ReportTemplatesSection : public QWidget {
    Q_OBJECT
public:
    explicit ReportTemplatesSection(QWidget* parent = nullptr);
    ~ReportTemplatesSection() override;

    // The template shown in the editor, or none while the list shows.
    const std::optional<OpenTemplate>& openTemplate() const { return m_open; }
    // What the section shows now: the list page, the editor or nothing.
    QWidget* shown() const { return m_shown; }
    void openEditor(OpenTemplate opened);
    void closeEditor();

private:
    void show(std::optional<QString> schoolId);

    std::optional<QString> m_schoolId;
    std::optional<OpenTemplate> m_open;
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_shown;
};

} // namespace quillora::template_design
