#pragma once

namespace quillora::discipline {

// Places the discipline page in the home shell's section (called once at start-up).
void registerDisciplinePages();

} // namespace quillora::discipline
