#pragma once

namespace quillora::class_results {

// Puts the class results summary into the report cards page's academics view.
void registerClassResultsPages();

} // namespace quillora::class_results
