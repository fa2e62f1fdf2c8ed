#pragma once

#include <QString>

namespace quillora::utils {

// A real number in its plain text form, with at least one decimal place: 2 is "2.0", 1.5 is "1.5".
[[nodiscard]] QString plainDecimalText(double value);

} // namespace quillora::utils
