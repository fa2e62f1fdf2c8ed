#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillora::backend {

// What the front end needs to know of a request before its body is read: where the head ends and how the body
// is framed. The handlers read the whole request again through the HTTP library.
struct RequestHead {
    std::size_t size = 0; // bytes of the request line and headers, the empty line included
    std::string method;
    std::string target; // as sent: path and query
    std::string apikey; // the `apikey` header, empty when absent
    std::string authorization; // the `Authorization` header, empty when absent
    bool chunked = false;
    std::size_t contentLength = 0; // when not chunked
    bool expectsContinue = false;
    bool hasBody() const { return chunked || contentLength > 0; }
};

enum class HeadStatus { incomplete, complete, tooLarge, malformed };

struct HeadReading {
    HeadStatus status = HeadStatus::incomplete;
    RequestHead head;
};

// Reads the head at the start of `input`: incomplete until its empty line arrives, tooLarge past `limit` bytes,
// malformed for a broken request line, a Content-Length that is no number, two different lengths or a
// transfer coding other than chunked.
HeadReading readRequestHead(std::string_view input, std::size_t limit);

// Where a chunked body that starts at `from` ends (just past its last chunk and trailers); nullopt while it has not
// all arrived; `malformed` is set for a chunk size that is no hexadecimal number.
std::optional<std::size_t> chunkedBodyEnd(std::string_view input, std::size_t from, bool& malformed);

// The head without its `Expect` header: the front end answers "100 Continue" itself before reading the body.
std::string withoutExpect(std::string_view head);

} // namespace quillora::backend
