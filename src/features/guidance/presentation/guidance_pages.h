#pragma once

namespace quillora::guidance {

// Places the guidance page in the home shell's section (called once at start-up).
void registerGuidancePages();

} // namespace quillora::guidance
