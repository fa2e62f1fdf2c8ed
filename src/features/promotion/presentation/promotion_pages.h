#pragma once

namespace quillora::promotion {

// Places the promotion page in the home shell's promotion section.
void registerPromotionPages();

} // namespace quillora::promotion
