#pragma once

namespace quillora::students {

// Registers the enrolment page and the pupil's detail page for the pages that open them.
void registerStudentEditorPages();

} // namespace quillora::students
