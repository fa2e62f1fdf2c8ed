/*
 * Writes database rows, given as JSON object texts, as CSV. Each object is cut into keys and raw
 * value texts by a small scanner, and Qt's parser is used only to decode string tokens. Header
 * keys and values then pass through the same quoting. Values are placed by position and not looked
 * up by key, so the rows must share the first row's keys in the same order.
 */
#include "rest/csv_answer.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>

#include <string_view>
#include <utility>

namespace quillora::backend {

namespace {

void skipSpaces(std::string_view text, std::size_t& at)
{
    while (at < text.size() && (text[at] == ' ' || text[at] == '\n' || text[at] == '\r' || text[at] == '\t'))
        ++at;
}

// The end of the JSON value starting at `at` (the row text comes from the database, so it is well formed).
std::size_t valueEnd(std::string_view text, std::size_t at)
{
    int depth = 0;
    bool inString = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (inString) {
            // Skips the escaped character, so that \" inside a string does not end it.
            if (c == '\\')
                ++at;
            else if (c == '"') {
                inString = false;
                if (depth == 0)
                    return at + 1;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            // A closing bracket at depth 0 belongs to the enclosing object and is left for the
            // caller. In [1,{"b":"]"}] the depth goes 1, 2, 1, 0, the bracket inside the string is
            // passed over, and the end is just after the last one.
            if (depth == 0)
                return at;
            if (--depth == 0)
                return at + 1;
        } else if (c == ',' && depth == 0) {
            return at;
        }
    }
    return at;
}

// A JSON string token as its text.
std::string decodedString(std::string_view token)
{
    // QJsonDocument takes an array or object at the top, so the bare token is wrapped in brackets
    // and read back as element 0.
    const QJsonDocument document
        = QJsonDocument::fromJson("[" + QByteArray(token.data(), qsizetype(token.size())) + "]");
    return document.array().at(0).toString().toStdString();
}

// The members of a JSON object's text, in their order: (key, raw value text).
std::vector<std::pair<std::string, std::string>> members(std::string_view text)
{
    // The text is scanned by hand because QJsonObject sorts its keys, which would lose the order
    // selected.
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t at = 0;
    skipSpaces(text, at);
    if (at >= text.size() || text[at] != '{')
        return out;
    ++at;
    while (true) {
        skipSpaces(text, at);
        if (at >= text.size() || text[at] != '"')
            break;
        const std::size_t keyEnd = valueEnd(text, at);
        const std::string key = decodedString(text.substr(at, keyEnd - at));
        at = keyEnd;
        skipSpaces(text, at);
        if (at >= text.size() || text[at] != ':')
            break;
        ++at;
        skipSpaces(text, at);
        const std::size_t end = valueEnd(text, at);
        out.emplace_back(key, std::string(text.substr(at, end - at)));
        at = end;
        skipSpaces(text, at);
        if (at >= text.size() || text[at] != ',')
            break;
        ++at;
    }
    return out;
}

// Quotes are doubled inside a quoted field: a"b becomes "a""b".
std::string field(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (const char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string valueField(const std::string& raw)
{
    // Compared before decoding, so a bare null gives an empty field while the string "null" keeps
    // its text. An empty string also gives an empty field.
    if (raw == "null")
        return {};
    if (!raw.empty() && raw.front() == '"')
        return field(decodedString(raw));
    return field(raw);
}

} // namespace

std::string csvOfRows(const std::vector<std::string>& rows)
{
    if (rows.empty())
        return {};
    std::string out;
    const auto header = members(rows.front());
    for (std::size_t i = 0; i < header.size(); ++i)
        out += (i ? "," : "") + field(header[i].first);
    // The line break goes before each row, so the result has none at its end: {"id":1,"name":"A,
    // B"} gives the line id,name and then 1,"A, B".
    for (const auto& row : rows) {
        out += "\n";
        const auto values = members(row);
        for (std::size_t i = 0; i < values.size(); ++i)
            out += (i ? "," : "") + valueField(values[i].second);
    }
    return out;
}

} // namespace quillora::backend
