#pragma once

#include <QString>

namespace quillora::broadsheets {

// The suffix of a place in each language: 1st 2nd 3rd 4th 11th 12th 13th 21st; 1er then 2e, 3e, 21e.
[[nodiscard]] QString englishRankSuffix(int rank);
[[nodiscard]] QString frenchRankSuffix(int rank);

} // namespace quillora::broadsheets
