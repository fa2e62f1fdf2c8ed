#pragma once

namespace quillora::broadsheets {

// Puts the results page into the home shell's four results sections; called once at start-up.
void registerAcademiaPages();

} // namespace quillora::broadsheets
