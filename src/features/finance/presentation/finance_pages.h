#pragma once

namespace quillora::finance {

// Puts the finance pages into the home shell (called once at start-up).
void registerFinancePages();

} // namespace quillora::finance
