/*
 * Walks JSON text by pointer and copies nothing until a string has to be unescaped. JsonMembers
 * steps through an object, using the skip functions to find where each name and value ends; the
 * views it hands out point into the caller's text, which must outlive them. Values are only
 * delimited on that path, so bad escapes and malformed numbers come to light later, in
 * appendJsonUnescaped and readJsonNumber.
 */
#include "data/local/json_text.h"

#include <charconv>
#include <cmath>

namespace quillora::local::detail {

namespace {

bool jsonTextIsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

int jsonTextHexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The four hexadecimal digits after "\u" at `at`; -1 when they are not there.
int jsonTextCodeUnit(const char* at, const char* end)
{
    if (end - at < 4)
        return -1;
    int unit = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = jsonTextHexDigit(at[i]);
        if (digit < 0)
            return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

// The size of the code decides the byte count: 0xE9 is under 0x800 and becomes C3 A9. Surrogates
// are not checked here; appendJsonUnescaped has joined or replaced them already.
void jsonTextAppendUtf8(char32_t code, QByteArray& out)
{
    if (code < 0x80) {
        out.append(char(code));
    } else if (code < 0x800) {
        out.append(char(0xC0 | (code >> 6))).append(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.append(char(0xE0 | (code >> 12))).append(char(0x80 | ((code >> 6) & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    } else {
        out.append(char(0xF0 | (code >> 18))).append(char(0x80 | ((code >> 12) & 0x3F)));
        out.append(char(0x80 | ((code >> 6) & 0x3F))).append(char(0x80 | (code & 0x3F)));
    }
}

char jsonTextEscaped(char c)
{
    switch (c) {
    case '"':
    case '\\':
    case '/':
        return c;
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    default:
        // Zero can stand for "no such escape" because no accepted letter yields it.
        return 0;
    }
}

} // namespace

const char* skipJsonBlanks(const char* at, const char* end)
{
    while (at < end && jsonTextIsBlank(*at))
        ++at;
    return at;
}

const char* skipJsonString(const char* at, const char* end)
{
    for (++at; at < end; ++at) {
        // Stepping over the character after a backslash keeps an escaped quote from ending the
        // string.
        if (*at == '\\')
            ++at;
        else if (*at == '"')
            return at + 1;
    }
    return nullptr;
}

const char* skipJsonValue(const char* at, const char* end)
{
    if (at >= end)
        return nullptr;
    if (*at == '"')
        return skipJsonString(at, end);
    // A number, true, false or null runs up to a comma, closing bracket or blank. Meeting the end
    // of the text first gives null, so a scalar needs something after it, as it has inside an
    // object.
    if (*at != '{' && *at != '[') {
        while (at < end && *at != ',' && *at != '}' && *at != ']' && !jsonTextIsBlank(*at))
            ++at;
        return at < end ? at : nullptr;
    }
    int depth = 0;
    while (at < end) {
        switch (*at) {
        case '"':
            // Strings are jumped whole so that brackets inside them leave the depth alone; `at` is
            // then already past the quote, hence `continue` rather than the step below.
            at = skipJsonString(at, end);
            if (!at)
                return nullptr;
            continue;
        case '{':
        case '[':
            ++depth;
            break;
        case '}':
        case ']':
            // Both bracket kinds share one depth: over [{"a":1}] it goes 1, 2, 1, 0, and the last
            // bracket ends the value.
            if (--depth == 0)
                return at + 1;
            break;
        default:
            break;
        }
        ++at;
    }
    return nullptr;
}

// Copies plain runs whole and decodes the escapes between them. On false, `out` keeps what was
// appended before the bad escape.
bool appendJsonUnescaped(QByteArrayView inside, QByteArray& out)
{
    const char* at = inside.data();
    const char* end = at + inside.size();
    while (at < end) {
        const char* plain = at;
        while (at < end && *at != '\\')
            ++at;
        out.append(plain, at - plain);
        if (at >= end)
            break;
        if (++at >= end)
            return false;
        if (*at != 'u') {
            const char c = jsonTextEscaped(*at++);
            if (!c)
                return false;
            out.append(c);
            continue;
        }
        char32_t code = char32_t(jsonTextCodeUnit(++at, end));
        // The -1 of a bad unit survives the cast to char32_t and back; good units are at most
        // 0xFFFF.
        if (int(code) < 0)
            return false;
        at += 4;
        // A high surrogate joins the low one that follows; one left alone stands as the replacement character.
        if (code >= 0xD800 && code < 0xDC00) {
            // A following unit that is no low surrogate is not consumed, so the next turn decodes
            // it by itself.
            const int low = end - at >= 6 && at[0] == '\\' && at[1] == 'u' ? jsonTextCodeUnit(at + 2, end) : -1;
            if (low >= 0xDC00 && low < 0xE000) {
                // D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                code = 0x10000 + ((code - 0xD800) << 10) + char32_t(low - 0xDC00);
                at += 6;
            } else {
                code = 0xFFFD;
            }
        } else if (code >= 0xDC00 && code < 0xE000) {
            code = 0xFFFD;
        }
        jsonTextAppendUtf8(code, out);
    }
    return true;
}

JsonMembers::JsonMembers(QByteArrayView object)
    : m_at(object.data())
    , m_end(object.data() + object.size())
{
    m_at = skipJsonBlanks(m_at, m_end);
    if (m_at >= m_end || *m_at != '{') {
        m_failed = true;
        return;
    }
    m_at = skipJsonBlanks(m_at + 1, m_end);
}

// A member is still handed out when the text right after it is malformed; the next call then
// returns false. Since false also marks the normal end, only complete() tells the two apart.
bool JsonMembers::next(JsonMember& member)
{
    if (m_failed || m_complete)
        return false;
    if (m_at < m_end && *m_at == '}') {
        m_complete = true;
        return false;
    }
    // Each step passes a null on to the next, so a missing quote, colon or value end arrives at
    // the single check below.
    const char* nameEnd = m_at < m_end && *m_at == '"' ? skipJsonString(m_at, m_end) : nullptr;
    const char* colon = nameEnd ? skipJsonBlanks(nameEnd, m_end) : nullptr;
    const char* value = colon && colon < m_end && *colon == ':' ? skipJsonBlanks(colon + 1, m_end) : nullptr;
    const char* valueEnd = value ? skipJsonValue(value, m_end) : nullptr;
    if (!valueEnd) {
        m_failed = true;
        return false;
    }
    member.name = QByteArrayView(m_at + 1, nameEnd - 1);
    member.value = QByteArrayView(value, valueEnd);
    m_at = skipJsonBlanks(valueEnd, m_end);
    if (m_at < m_end && *m_at == ',')
        m_at = skipJsonBlanks(m_at + 1, m_end);
    else if (m_at >= m_end || *m_at != '}')
        m_failed = true;
    return true;
}

bool readJsonNumber(QByteArrayView text, JsonNumber& number)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin == end)
        return false;
    bool fraction = false;
    for (const char* at = begin; at < end; ++at)
        fraction = fraction || *at == '.' || *at == 'e' || *at == 'E';
    // Integers are tried first because a double cannot hold every 64-bit value exactly. One that
    // overflows falls through and is read as a real.
    if (!fraction) {
        const auto [past, error] = std::from_chars(begin, end, number.integer);
        if (error == std::errc() && past == end) {
            number.whole = true;
            return true;
        }
    }
    const auto [past, error] = std::from_chars(begin, end, number.real);
    if (error != std::errc() || past != end || !std::isfinite(number.real))
        return false;
    // A whole real (7.0, 1e2) is kept as the integer it is, as where the row was written.
    constexpr double integerLimit = 9223372036854775808.0;
    // The upper bound is exclusive: 2^63 itself does not fit qint64, while -2^63 does. The range
    // test also has to come before the cast, which is undefined outside it.
    number.whole = number.real == std::trunc(number.real) && number.real >= -integerLimit && number.real < integerLimit;
    if (number.whole)
        number.integer = qint64(number.real);
    return true;
}

} // namespace quillora::local::detail
