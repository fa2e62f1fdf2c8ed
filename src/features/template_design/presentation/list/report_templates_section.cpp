/*
 * Shows one page at a time for the active school: the editor when m_open is set, otherwise the
 * template list. A change of school or of m_open ends in show(), which replaces the page. The two
 * pages call back through a QPointer, so a late call does nothing once the section is gone.
 */
#include "features/template_design/presentation/list/report_templates_section.h"

#include "core/state/watch.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/template_design/presentation/editor/template_editor_page.h"
#include "features/template_design/presentation/list/report_templates_page.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::template_design {

ReportTemplatesSection::ReportTemplatesSection(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(u"reportTemplatesSection"_s);
    m_layout->setContentsMargins(0, 0, 0, 0);
    state::watch(this, auth::authControllerProvider, [this](const auth::QuilloraAuthState& state) {
        const std::optional<QString> schoolId = auth::activeSchoolIdOf(state);
        // Auth states that leave the school unchanged are ignored, or they would throw away an
        // open editor and its work.
        if (schoolId == m_schoolId && (m_shown || !schoolId))
            return;
        m_schoolId = schoolId;
        // The open template belongs to the previous school, so it must not carry over.
        m_open.reset();
        show(schoolId);
    });
}

ReportTemplatesSection::~ReportTemplatesSection() = default;

void ReportTemplatesSection::openEditor(OpenTemplate opened)
{
    m_open = std::move(opened);
    show(m_schoolId);
}

void ReportTemplatesSection::closeEditor()
{
    m_open.reset();
    show(m_schoolId);
}

void ReportTemplatesSection::show(std::optional<QString> schoolId)
{
    if (m_shown) {
        m_layout->removeWidget(m_shown);
        m_shown->hide();
        // Deleted later because the list page's own code may be what led here, and it must return
        // before the page is destroyed.
        m_shown->deleteLater();
    }
    m_shown = nullptr;
    if (!schoolId)
        return;
    const QPointer self(this);
    if (!m_open) {
        auto* page = new ReportTemplatesPage(
            *schoolId,
            [self](OpenTemplate opened) {
                if (self)
                    self->openEditor(std::move(opened));
            },
            {}, this);
        m_shown = page;
    } else {
        TemplateEditorInputs inputs;
        inputs.schoolId = *schoolId;
        inputs.templateId = m_open->templateId;
        inputs.templ = m_open->templ;
        inputs.name = m_open->name;
        inputs.copied = m_open->copied;
        inputs.afterPublish = m_open->afterPublish;
        // Closing is queued, so the editor's call finishes before the editor is replaced.
        inputs.close = [self] {
            if (self)
                QMetaObject::invokeMethod(
                    self, [self] { self->closeEditor(); }, Qt::QueuedConnection);
        };
        auto* editor = new TemplateEditorPage(std::move(inputs), this);
        editor->setObjectName(u"templateEditorPage"_s);
        m_shown = editor;
    }
    m_layout->addWidget(m_shown);
}

} // namespace quillora::template_design
