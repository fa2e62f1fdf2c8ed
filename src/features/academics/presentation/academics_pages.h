#pragma once

namespace quillora::academics {

// Places the academic set-up pages in the home shell's sections (called once at start-up).
void registerAcademicsPages();

} // namespace quillora::academics
