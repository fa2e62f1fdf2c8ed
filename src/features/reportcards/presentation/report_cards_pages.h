#pragma once

namespace quillora::reportcards {

// Puts the report cards page into the home shell's report cards section.
void registerReportCardsPages();

} // namespace quillora::reportcards
