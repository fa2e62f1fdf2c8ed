#include "features/template_design/presentation/editor/template_editor_page.h"

namespace quillora::template_design {

TemplateEditorPage::TemplateEditorPage(TemplateEditorInputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
}

TemplateEditorPage::~TemplateEditorPage() = default;

} // namespace quillora::template_design
