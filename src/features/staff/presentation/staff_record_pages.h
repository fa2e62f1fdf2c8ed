#pragma once

namespace quillora::staff {

// Registers the staff record page (a member of staff's detail page, with its editor) for the pages that open
// one, and the staff pay page as the payroll section's page.
void registerStaffRecordPages();

} // namespace quillora::staff
