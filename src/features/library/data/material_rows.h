#pragma once

#include "data/local/row.h"
#include "features/library/domain/library_material.h"

namespace quillora::library {

// A material from a row of the local `library_material`: missing texts read as empty, a missing scope as the
// school's, a missing or unknown type as a PDF, the size truncated to whole bytes. Throws std::runtime_error
// for a row without a text id, or whose columns hold a value of another kind than theirs.
[[nodiscard]] LibraryMaterial materialFromRow(const local::Row& row);

} // namespace quillora::library
