#pragma once

namespace quillora::departments {

// Places the departments page in the home shell's section (called once at start-up).
void registerDepartmentsPages();

} // namespace quillora::departments
