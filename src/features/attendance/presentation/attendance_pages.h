#pragma once

namespace quillora::attendance {

// Places the daily register in the home shell's attendance section (called once at start-up).
void registerAttendancePages();

} // namespace quillora::attendance
