#pragma once

#include <string>
#include <vector>

namespace quillora::backend {

// The rows of a read (each a JSON object's text, keys in the order selected) as CSV: a header line of the keys of
// the first row, then one line per row; text unquoted unless it holds a comma, a quote or a line break, null
// empty, embedded objects and arrays as their JSON text. No rows answer an empty body.
std::string csvOfRows(const std::vector<std::string>& rows);

} // namespace quillora::backend
