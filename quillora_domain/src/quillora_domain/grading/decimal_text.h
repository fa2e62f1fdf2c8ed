#pragma once

#include <QString>

#include <optional>

namespace quillora::grading {

// A figure printed with a fixed number of decimals (0 to 9), taken to the nearest value in decimal with halves
// away from zero (roundHalfAwayFromZero): 14.25 gives "14.3", 0.675 gives "0.68" to two. A rounded zero prints
// without a sign. Always the C locale's point.
[[nodiscard]] QString fixedDecimalText(double value, int decimals);

// One decimal, the form of marks and averages; the empty text without a value.
[[nodiscard]] QString oneDecimal(std::optional<double> value);

} // namespace quillora::grading
