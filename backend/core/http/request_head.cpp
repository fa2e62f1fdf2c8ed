/*
 * Finds out from raw bytes where a request's head and chunked body end, without consuming the
 * input. readRequestHead and chunkedBodyEnd keep no state between calls: while a request is
 * incomplete, the caller calls again with the longer input. The head's size is the offset at which
 * the body starts. withoutExpect works separately on the head's text and copies it line by line.
 */
#include "http/request_head.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace quillora::backend {

namespace {

std::string lowered(std::string_view text)
{
    std::string result(text);
    // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
    // above 127 can be as plain char.
    std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return result;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// An empty name fails, and so does one with a space, so "Host : x" and folded continuation lines
// make the head malformed.
bool isToken(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(char(c)) != std::string_view::npos;
    });
}

} // namespace

HeadReading readRequestHead(std::string_view input, std::size_t limit)
{
    HeadReading reading;
    const std::size_t end = input.find("\r\n\r\n");
    if (end == std::string_view::npos) {
        // Without the empty line the head may still be arriving, so only input already past the
        // limit is refused.
        reading.status = input.size() > limit ? HeadStatus::tooLarge : HeadStatus::incomplete;
        return reading;
    }
    RequestHead& head = reading.head;
    head.size = end + 4;
    if (head.size > limit) {
        reading.status = HeadStatus::tooLarge;
        return reading;
    }
    // Set in advance, so each early return below reports malformed; the head may be partly filled
    // then, and its fields count only once the status is complete.
    reading.status = HeadStatus::malformed;
    const std::string_view lines = input.substr(0, end);
    std::size_t lineEnd = lines.find("\r\n");
    const std::string_view requestLine = lines.substr(0, lineEnd);
    const std::size_t firstSpace = requestLine.find(' ');
    // The target is what lies between the first and the last space: "GET /a HTTP/1.1" gives "/a".
    // With a single space both positions are equal and the line is refused.
    const std::size_t lastSpace = requestLine.rfind(' ');
    if (firstSpace == std::string_view::npos || lastSpace == firstSpace)
        return reading;
    head.method = std::string(requestLine.substr(0, firstSpace));
    head.target = std::string(requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1));
    if (!isToken(head.method) || head.target.empty() || requestLine.substr(lastSpace + 1).substr(0, 5) != "HTTP/")
        return reading;
    std::optional<std::size_t> length;
    while (lineEnd != std::string_view::npos) {
        const std::size_t start = lineEnd + 2;
        lineEnd = lines.find("\r\n", start);
        // The last header has no line break after it, since the search text stops before the empty
        // line; its length is then npos, which takes the rest.
        const std::string_view line
            = lines.substr(start, lineEnd == std::string_view::npos ? lineEnd : lineEnd - start);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || !isToken(line.substr(0, colon)))
            return reading;
        const std::string name = lowered(line.substr(0, colon));
        const std::string_view value = trimmed(line.substr(colon + 1));
        if (name == "content-length") {
            std::size_t number = 0;
            const auto [rest, error] = std::from_chars(value.data(), value.data() + value.size(), number);
            // from_chars stops at the first character that is no digit, so the end must be
            // compared too: "12a" would otherwise read as 12. A number too large for size_t sets
            // the error, and a repeated equal length is accepted.
            if (error != std::errc() || rest != value.data() + value.size() || value.empty()
                || (length && *length != number))
                return reading;
            length = number;
        } else if (name == "transfer-encoding") {
            if (lowered(value) != "chunked")
                return reading;
            head.chunked = true;
        } else if (name == "expect") {
            head.expectsContinue = lowered(value) == "100-continue";
        } else if (name == "apikey") {
            head.apikey = std::string(value);
        } else if (name == "authorization") {
            head.authorization = std::string(value);
        }
    }
    // Two ways of framing would leave the end of the body ambiguous.
    if (head.chunked && length)
        return reading;
    head.contentLength = length.value_or(0);
    reading.status = HeadStatus::complete;
    return reading;
}

std::optional<std::size_t> chunkedBodyEnd(std::string_view input, std::size_t from, bool& malformed)
{
    malformed = false;
    std::size_t at = from;
    for (;;) {
        const std::size_t lineEnd = input.find("\r\n", at);
        if (lineEnd == std::string_view::npos) {
            // An unfinished size line is waited for only up to 1024 bytes.
            malformed = input.size() - at > 1024;
            return std::nullopt;
        }
        std::string_view sizeText = input.substr(at, lineEnd - at);
        // Chunk extensions are dropped: "1a;x=y" leaves "1a", which is 26. Without a semicolon the
        // whole text stays.
        sizeText = sizeText.substr(0, sizeText.find(';'));
        sizeText = trimmed(sizeText);
        std::size_t size = 0;
        const auto [rest, error] = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size, 16);
        if (sizeText.empty() || error != std::errc() || rest != sizeText.data() + sizeText.size()) {
            malformed = true;
            return std::nullopt;
        }
        at = lineEnd + 2;
        if (size == 0)
            break;
        // Written as subtractions because at + size could wrap round for a huge size; at never
        // passes the end of the input here. The 2 is the line break after the chunk's data.
        if (size > input.size() - at || input.size() - at - size < 2)
            return std::nullopt;
        if (input.substr(at + size, 2) != "\r\n") {
            malformed = true;
            return std::nullopt;
        }
        at += size + 2;
    }
    // Trailer lines, then the empty line.
    for (;;) {
        const std::size_t lineEnd = input.find("\r\n", at);
        if (lineEnd == std::string_view::npos)
            return std::nullopt;
        const bool empty = lineEnd == at;
        at = lineEnd + 2;
        // For "5\r\nhello\r\n0\r\n\r\n" read from 0, the chunk ends at 10, the zero line at 13 and
        // the empty line at 15, which is returned.
        if (empty)
            return at;
    }
}

std::string withoutExpect(std::string_view head)
{
    std::string result;
    result.reserve(head.size());
    std::size_t at = 0;
    while (at < head.size()) {
        std::size_t lineEnd = head.find("\r\n", at);
        lineEnd = lineEnd == std::string_view::npos ? head.size() : lineEnd + 2;
        const std::string_view line = head.substr(at, lineEnd - at);
        // Lines keep their line breaks, so the closing empty line is copied too. The colon is part
        // of the comparison, so a longer name that starts with "expect" stays.
        if (lowered(line.substr(0, 7)) != "expect:")
            result += line;
        at = lineEnd;
    }
    return result;
}

} // namespace quillora::backend
