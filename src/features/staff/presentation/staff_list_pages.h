#pragma once

namespace quillora::staff {

// Puts the staff list into the home shell as the staff section's page and registers the staff registration
// page; called once at start-up.
void registerStaffPages();

} // namespace quillora::staff
