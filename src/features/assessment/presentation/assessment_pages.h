#pragma once

namespace quillora::assessment {

// Puts the mark sheet into the home shell as its grades section.
void registerAssessmentPages();

} // namespace quillora::assessment
