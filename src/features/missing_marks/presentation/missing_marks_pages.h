#pragma once

namespace quillora::missing_marks {

// Puts the missing-marks card on the home shell's dashboard, under the section's title, for as long as the
// dashboard has no page of its own; the card opens the list inside the section.
void registerMissingMarksPages();

} // namespace quillora::missing_marks
