#pragma once

#include <optional>

namespace quillora::app {

// The text scale the user chose for the system: Windows' "Make text bigger" setting (1.0 to 2.25); none where the
// platform has no such setting or it is not set.
std::optional<double> readSystemTextScale();

} // namespace quillora::app
