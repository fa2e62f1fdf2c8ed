#pragma once

namespace quillora::template_design {

// Puts the report templates section into the home shell (called once at start-up).
void registerTemplateDesignPages();

} // namespace quillora::template_design
