#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillora::host {

// The arguments after the program name as UTF-8, in order; one that is not valid text keeps its
// place as an empty text.
std::vector<std::string> commandLineArguments(int argc, const char* const* argv);

// The same from the process's own command line (on Windows the UTF-16 command line).
std::vector<std::string> processArguments(int argc, const char* const* argv);

bool isValidUtf8(std::string_view text);

} // namespace quillora::host
