#pragma once

namespace quillora::admissions {

// Puts the admissions page into the home shell's admissions section.
void registerAdmissionsPages();

} // namespace quillora::admissions
