#pragma once

namespace quillora::attendance {

// Places the attendance shell (daily register, lesson register, lesson statistics) in the home shell's
// attendance section (called once at start-up).
void registerAttendancePages();

} // namespace quillora::attendance
