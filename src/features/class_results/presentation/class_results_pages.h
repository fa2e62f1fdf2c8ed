#pragma once

namespace quillora::class_results {

// Puts the class results summary into the home shell's report cards section, under the section's header, for
// as long as that section has no page of its own.
void registerClassResultsPages();

} // namespace quillora::class_results
