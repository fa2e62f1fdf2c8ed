#pragma once

namespace quillora::timetable {

// Puts the timetable page into the home shell's timetable section (called once at start-up).
void registerTimetablePages();

} // namespace quillora::timetable
