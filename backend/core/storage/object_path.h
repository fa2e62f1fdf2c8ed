#pragma once

#include <optional>
#include <string>

namespace quillora::backend {

// How the server names an upload it writes before renaming it into place; no object name takes that form.
inline constexpr const char* kUploadPrefix = ".upload-";

// Why an object name is refused, or nullopt when it is a safe bucket-relative path: not empty, not absolute,
// no "." or ".." segment, no empty segment, no segment of an upload's temporary form, no NUL, backslash or control
// character, at most 1024 bytes.
std::optional<std::string> objectPathProblem(const std::string& path);

} // namespace quillora::backend
