/*
 * Checks an object name before it is used as a relative path, returning the reason for the first
 * rule it breaks, or nullopt. Whole-name checks come first, then the bytes, then each segment
 * between slashes.
 */
#include "storage/object_path.h"

namespace quillora::backend {

std::optional<std::string> objectPathProblem(const std::string& path)
{
    if (path.empty())
        return "the object name is empty";
    if (path.size() > 1024)
        return "the object name is too long";
    if (path.front() == '/')
        return "the object name is absolute";
    // Taken as unsigned so that UTF-8 bytes from 0x80 up do not turn negative and count as control
    // characters.
    for (const unsigned char c : path) {
        if (c < 0x20 || c == 0x7f || c == '\\')
            return "the object name holds a character that is not allowed";
    }
    std::size_t start = 0;
    // The bound includes size() so a trailing slash is caught: for "a/", start becomes 2, the last
    // segment is empty and the name is refused.
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string segment = path.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..")
            return "the object name has an empty, \".\" or \"..\" segment";
        if (segment.rfind(kUploadPrefix, 0) == 0)
            return "a segment of the object name starts as the server's temporary files do";
        // Each segment becomes a folder or file name on disk, which holds 255 bytes at the most.
        if (segment.size() > 255)
            return "a segment of the object name is longer than 255 bytes";
        start = end + 1;
    }
    return std::nullopt;
}

} // namespace quillora::backend
