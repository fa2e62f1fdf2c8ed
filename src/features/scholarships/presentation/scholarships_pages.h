#pragma once

namespace quillora::scholarships {

// Places the scholarships page and the organisation's programmes page in the home shell (called once at start-up).
void registerScholarshipsPages();

} // namespace quillora::scholarships
