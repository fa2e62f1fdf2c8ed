#pragma once

#include <optional>
#include <string>

namespace quillora::backend {

// Why an object name is refused, or nullopt when it is a safe bucket-relative path: not empty, not absolute,
// no "." or ".." segment, no empty segment, no NUL, backslash or control character, at most 1024 bytes.
std::optional<std::string> objectPathProblem(const std::string& path);

} // namespace quillora::backend
