/*
 * Turns query parameters and the Prefer header into plain structs. parseRestQuery sorts parameters
 * by key and sends them to the select, order, count, name list or filter parsers. parseFilter
 * passes `or` and `and` groups to parseLogicTree, which recurses, and both use parseOperation for
 * a single condition. Text that cannot be read raises a parse error, while parsePrefer skips
 * tokens it does not know. Names are checked for their form at most; whether a table or column
 * exists is left to the query compiler.
 */
#include "rest/query_parser.h"

#include "rest/pg_error.h"

#include <algorithm>
#include <set>

namespace quillora::backend {

namespace {

// How deep logic trees and embedded resources may nest: deeper requests are refused before they reach SQL.
constexpr int maxNesting = 16;

// Compares plain ASCII ranges, so the locale has no influence and bytes of non-ASCII characters
// are refused. The dot is left out, which lets it separate columns, operators and path steps.
bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Removes white space outside double quotes.
std::string stripSpaces(const std::string& text)
{
    std::string out;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A quote after a backslash is part of the quoted text and does not end it, so the blank
        // in `"a\" b"` is kept.
        if (c == '"' && (i == 0 || text[i - 1] != '\\'))
            quoted = !quoted;
        if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r'))
            continue;
        out.push_back(c);
    }
    return out;
}

// Splits at commas that are outside quotes and parentheses (or braces).
std::vector<std::string> splitTopLevel(const std::string& text, const std::string& what)
{
    std::vector<std::string> parts;
    std::string current;
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Inside quotes commas and parentheses are ordinary characters.
        if (quoted) {
            current.push_back(c);
            // The escaped character is taken along unexamined, so `\"` does not close the quotes.
            // Quotes and backslashes stay in the part, because unquote removes them later.
            if (c == '\\' && i + 1 < text.size())
                current.push_back(text[++i]);
            else if (c == '"')
                quoted = false;
            continue;
        }
        if (c == '"')
            quoted = true;
        else if (c == '(' || c == '{')
            ++depth;
        else if (c == ')' || c == '}') {
            // Checked at once rather than at the end: `a),(b` closes too early, yet its count
            // would come back to zero.
            if (--depth < 0)
                throw pg::parseError(what, text, "unbalanced parentheses");
        } else if (c == ',' && depth == 0) {
            parts.push_back(current);
            current.clear();
            continue;
        }
        current.push_back(c);
    }
    if (quoted || depth != 0)
        throw pg::parseError(what, text, "unbalanced quotes or parentheses");
    // The last part is added even when empty, so empty text gives one empty part and `a,` gives
    // "a" and "". Callers have to refuse or handle empty parts.
    parts.push_back(current);
    return parts;
}

// A double-quoted item without its quotes and backslash escapes; other text unchanged.
std::string unquote(const std::string& item)
{
    // Needs two characters, so that a lone quote is not taken for both the opening and the closing
    // one.
    if (item.size() < 2 || item.front() != '"' || item.back() != '"')
        return item;
    std::string out;
    for (std::size_t i = 1; i + 1 < item.size(); ++i) {
        // Drops the backslash and keeps what follows: `"a\"b"` becomes `a"b`. The bound makes sure
        // that the character taken lies before the closing quote.
        if (item[i] == '\\' && i + 2 < item.size())
            ++i;
        out.push_back(item[i]);
    }
    return out;
}

// The three operator sets decide which field of Condition is filled: range, list or value. They
// must not overlap, since parseOperation takes the first set that matches. The static is built on
// first use.
const std::set<std::string>& rangeOperators()
{
    static const std::set<std::string> ops = {"sr", "nxr", "sl", "nxl", "adj"};
    return ops;
}

// A bound made of blanks becomes empty, which parseRange reads as no bound.
std::string trimmedBound(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// `[lower,upper)`, either bound left out for none and either one double-quoted, or `empty`.
ValueRange parseRange(const std::string& filter, const std::string& text)
{
    ValueRange range;
    if (text == "empty") {
        range.empty = true;
        return range;
    }
    const auto refused = [&] {
        return pg::parseError("filter", filter, "expecting a range such as [1,5) or (2026-01-01,2026-02-01]");
    };
    // The shortest range is `(,)`, with three characters. The bracket kinds at the two ends are
    // independent, so `[1,5)` and `(1,5]` are both accepted.
    if (text.size() < 3 || (text.front() != '[' && text.front() != '(') || (text.back() != ']' && text.back() != ')'))
        throw refused();
    // Looks for the one comma outside quotes. A second one is refused, so a bound that contains a
    // comma has to be quoted.
    std::size_t comma = std::string::npos;
    bool quoted = false;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == ',' && !quoted) {
            if (comma != std::string::npos)
                throw refused();
            comma = i;
        }
    }
    if (comma == std::string::npos || quoted)
        throw refused();
    // For `[1,5)` the comma is at 2: the lower bound is one character from 1, the upper is 5 - 2 -
    // 2 = 1 character from 3. Trimming comes before unquoting, so blanks inside quotes survive,
    // and a quoted empty string counts as a bound while nothing at all does not.
    const std::string lower = trimmedBound(text.substr(1, comma - 1));
    const std::string upper = trimmedBound(text.substr(comma + 1, text.size() - comma - 2));
    if (!lower.empty())
        range.lower = unquote(lower);
    if (!upper.empty())
        range.upper = unquote(upper);
    // A missing bound is not marked inclusive even next to a square bracket: `[,5]` has
    // lowerInclusive false and upperInclusive true.
    range.lowerInclusive = text.front() == '[' && range.lower;
    range.upperInclusive = text.back() == ']' && range.upper;
    return range;
}

const std::set<std::string>& listOperators()
{
    static const std::set<std::string> ops = {"in", "cs", "cd", "ov"};
    return ops;
}

const std::set<std::string>& scalarOperators()
{
    static const std::set<std::string> ops = {"eq", "neq", "gt", "gte", "lt", "lte", "like", "ilike", "match", "imatch",
        "is", "isdistinct", "fts", "plfts", "phfts", "wfts"};
    return ops;
}

// `op.value` or `not.op.value` into a condition on `column`; `quotedValues` unquotes a scalar value (inside
// logic trees).
Condition parseOperation(const std::string& column, const std::string& text, bool quotedValues)
{
    Condition condition;
    condition.column = column;
    std::string rest = text;
    // The operator ends at the first dot and the value keeps later ones: `eq.1.5` is eq with
    // "1.5". One leading `not` is taken off, so `not.eq.5` becomes a negated eq with "5", while a
    // second `not` would be looked up as an operator and refused.
    auto dot = rest.find('.');
    if (dot != std::string::npos && rest.substr(0, dot) == "not") {
        condition.negated = true;
        rest = rest.substr(dot + 1);
        dot = rest.find('.');
    }
    if (dot == std::string::npos)
        throw pg::parseError("filter", column + "=" + text, "expecting an operator and a value");
    std::string op = rest.substr(0, dot);
    const std::string value = rest.substr(dot + 1);
    // Text search operators may carry a modifier, as in `fts(english).cat`; its content is not
    // stored, and the condition keeps the bare operator. A modifier on another operator is refused
    // instead of being dropped, because that would change what the filter means.
    if (const auto paren = op.find('('); paren != std::string::npos) {
        const std::string base = op.substr(0, paren);
        const bool textSearch = base == "fts" || base == "plfts" || base == "phfts" || base == "wfts";
        if (!textSearch || op.back() != ')')
            throw pg::parseError("filter", column + "=" + text, "unsupported operator modifier");
        op = base;
    }
    condition.op = op;
    if (listOperators().count(op)) {
        // `in` takes round brackets. The other list operators pick the bracket kind from the first
        // character and fall back to braces, so text without brackets fails in parseList with an
        // error that asks for braces.
        if (op == "in")
            condition.list = parseList(value, '(', ')');
        else if (!value.empty() && value.front() == '(')
            condition.list = parseList(value, '(', ')');
        else if (!value.empty() && value.front() == '[')
            condition.list = parseList(value, '[', ']');
        else
            condition.list = parseList(value, '{', '}');
    } else if (scalarOperators().count(op)) {
        // Outside a logic tree the parameter's whole text is the value, so quotes in it are data.
        // Inside a tree quotes protect commas and parentheses from the splitter and have to come
        // off here.
        condition.value = quotedValues ? unquote(value) : value;
    } else if (rangeOperators().count(op)) {
        // Inside a tree a range such as `"[1,5)"` needs quotes, since its comma and lone
        // parenthesis would upset the splitting.
        condition.range = parseRange(column + "=" + text, quotedValues ? unquote(value) : value);
    } else {
        throw pg::parseError("filter", column + "=" + text, "unknown operator \"" + op + "\"");
    }
    return condition;
}

// A recursive descent parser: list and item call each other for embeds, and m_pos moves forward
// through the text. Expects text without blanks outside quotes, as parseSelect prepares it. An
// object serves for one parse, as the position is not reset.
class SelectParser {
public:
    explicit SelectParser(std::string text)
        : m_text(std::move(text))
    {
    }

    std::vector<SelectItem> parse()
    {
        auto items = list();
        // list stops at the first character it cannot use, so leftover text such as the
        // parenthesis in `id)` is caught here.
        if (m_pos != m_text.size())
            fail();
        return items;
    }

private:
    std::vector<SelectItem> list()
    {
        std::vector<SelectItem> items;
        // Lets an embed have empty parentheses: `school()` has no children, which the query
        // compiler reads as all columns.
        if (peek() == ')')
            return items;
        items.push_back(item());
        // A comma demands another item, so `id,` fails in name with "end of input".
        while (peek() == ',') {
            ++m_pos;
            items.push_back(item());
        }
        return items;
    }

    // Reads one item in the order alias, name, then either a cast or hints and children.
    // `pupils:student!inner(name)` gives alias "pupils", name "student", inner set and one child,
    // "name".
    SelectItem item()
    {
        SelectItem item;
        if (peek() == '*') {
            ++m_pos;
            item.kind = SelectItem::Kind::star;
            return item;
        }
        item.name = name();
        // One colon ends an alias and two begin a cast, so the second character must be looked at:
        // `n:age` renames, `age::int` casts, and `n:age::int` does both. The first name is taken
        // as the column until a single colon shows that it was the alias.
        if (peek() == ':' && peek(1) != ':') {
            ++m_pos;
            item.alias = item.name;
            item.name = name();
        }
        if (peek() == ':' && peek(1) == ':') {
            m_pos += 2;
            // A cast ends the item. Hints or parentheses after it are left unread and make the
            // caller fail.
            item.cast = name();
            return item;
        }
        // Hints may come in any order, and `inner` and `left` are reserved words rather than key
        // names. `left` is the default behaviour, so it changes nothing; of several key names the
        // last one counts.
        while (peek() == '!') {
            ++m_pos;
            const std::string hint = name();
            if (hint == "inner")
                item.inner = true;
            else if (hint != "left")
                item.hint = hint;
        }
        if (peek() == '(') {
            ++m_pos;
            // Counts the embeds that are open at this point, so siblings do not add up and the
            // 17th nested level is refused. This bounds the recursion here and also the one in the
            // query compiler that follows the same tree.
            if (++m_depth > maxNesting)
                throw pg::parseError("select parameter", m_text,
                    "embedded resources nest deeper than " + std::to_string(maxNesting) + " levels");
            item.kind = SelectItem::Kind::embed;
            item.children = list();
            if (peek() != ')')
                fail();
            ++m_pos;
            --m_depth;
        } else if (!item.hint.empty() || item.inner) {
            // A key hint or `!inner` describes a join, so it is an error on a plain column.
            fail();
        }
        return item;
    }

    // A quoted name may hold any character; an unquoted one stops at the first character that is
    // not a name character. The result is not empty, so an empty alias can safely mean that none
    // was given.
    std::string name()
    {
        std::string out;
        if (peek() == '"') {
            ++m_pos;
            while (m_pos < m_text.size() && m_text[m_pos] != '"') {
                // A backslash takes the next character literally, so a quoted name can contain a
                // quote.
                if (m_text[m_pos] == '\\' && m_pos + 1 < m_text.size())
                    ++m_pos;
                out.push_back(m_text[m_pos++]);
            }
            if (peek() != '"')
                fail();
            ++m_pos;
        } else {
            while (m_pos < m_text.size() && isNameChar(m_text[m_pos]))
                out.push_back(m_text[m_pos++]);
        }
        if (out.empty())
            fail();
        return out;
    }

    // Past the end it returns a zero character, which equals none of the characters tested for, so
    // callers need no length checks of their own.
    char peek(std::size_t ahead = 0) const { return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : '\0'; }

    // The reported column counts from 1 in the text without its blanks, which is also the text
    // shown in the message.
    [[noreturn]] void fail() const
    {
        const std::string found = m_pos < m_text.size() ? "\"" + std::string(1, m_text[m_pos]) + "\"" : "end of input";
        throw pg::parseError(
            "select parameter", m_text, "unexpected " + found + " at column " + std::to_string(m_pos + 1));
    }

    std::string m_text;
    // Index of the next unread character; it may equal the length, but peek and name do not read
    // there.
    std::size_t m_pos = 0;
    int m_depth = 0;
};

// std::stoll stops quietly at the first character that is no digit, so `used` is compared with the
// length: `10abc` uses 2 of 5 characters and is refused. Empty, non-numeric and overflowing text
// throws, and the handler sets `used` to 0 so that it is refused in the same way.
long long parseCount(const std::string& key, const std::string& value)
{
    std::size_t used = 0;
    long long number = -1;
    try {
        number = std::stoll(value, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != value.size() || number < 0)
        throw pg::parseError(key + " parameter", value, "expecting a non-negative integer");
    return number;
}

bool endsWith(const std::string& text, const std::string& suffix)
{
    // The length test comes first because the subtraction would wrap around for a suffix longer
    // than the text.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

// A leading digit is accepted, so this is looser than the rule for unquoted SQL names. Empty text
// is not an identifier.
bool isIdentifier(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), isNameChar);
}

std::vector<SelectItem> parseSelect(const std::string& text)
{
    const std::string stripped = stripSpaces(text);
    // A blank parameter means the same as none: the empty result selects all columns.
    if (stripped.empty())
        return {};
    return SelectParser(stripped).parse();
}

std::vector<std::string> parseList(const std::string& text, char open, char close)
{
    if (text.size() < 2 || text.front() != open || text.back() != close)
        throw pg::parseError("list", text, std::string("expecting a list in ") + open + close);
    const std::string inner = text.substr(1, text.size() - 2);
    std::vector<std::string> items;
    // `()` is a list without items. Without this return the splitter would give one empty string,
    // and the filter would look for that.
    if (inner.empty())
        return items;
    for (const auto& item : splitTopLevel(inner, "list"))
        items.push_back(unquote(item));
    return items;
}

FilterNode parseFilter(const std::string& column, const std::string& value)
{
    // rfind with position 0 tests whether the text starts with `not.`. For `not.or` the group is
    // an OR that is negated as a whole.
    if (column == "or" || column == "and" || column == "not.or" || column == "not.and")
        return parseLogicTree(column == "or" || column == "not.or", column.rfind("not.", 0) == 0, value);
    if (!isIdentifier(column))
        throw pg::parseError("filter", column + "=" + value, "\"" + column + "\" is not a column name");
    FilterNode node;
    node.condition = parseOperation(column, value, false);
    return node;
}

// `text` is a group with its outer parentheses, and `depth` is the number of groups around it.
// Nested groups become child groups, other parts become conditions, and one bad part fails the
// whole tree.
FilterNode parseLogicTree(bool any, bool negated, const std::string& text, int depth)
{
    // Checked before the text is scanned, which bounds the recursion; the message quotes at most
    // 80 characters of what may be a very long request.
    if (depth > maxNesting)
        throw pg::parseError(
            "logic tree", text.substr(0, 80), "logic trees nest deeper than " + std::to_string(maxNesting) + " levels");
    const std::string stripped = stripSpaces(text);
    if (stripped.size() < 2 || stripped.front() != '(' || stripped.back() != ')')
        throw pg::parseError("logic tree", text, "expecting \"(\"");
    FilterNode node;
    node.kind = any ? FilterNode::Kind::any : FilterNode::Kind::all;
    node.negated = negated;
    for (const auto& part : splitTopLevel(stripped.substr(1, stripped.size() - 2), "logic tree")) {
        std::string item = part;
        bool itemNegated = false;
        // `not.` is removed here only in front of a group. In a single condition the negation
        // follows the column, as in `age.not.eq.5`, and parseOperation handles it; a column that
        // is itself called `not` therefore still works.
        if (item.rfind("not.", 0) == 0 && (item.rfind("not.and(", 0) == 0 || item.rfind("not.or(", 0) == 0)) {
            itemNegated = true;
            item = item.substr(4);
        }
        if (item.rfind("and(", 0) == 0 || item.rfind("or(", 0) == 0) {
            const bool itemAny = item.rfind("or(", 0) == 0;
            // Cuts off the word but keeps the parenthesis, which the recursive call expects:
            // `or(a.eq.1,b.eq.2)` is passed on as `(a.eq.1,b.eq.2)`.
            node.children.push_back(parseLogicTree(itemAny, itemNegated, item.substr(itemAny ? 2 : 3), depth + 1));
            continue;
        }
        // Without a dot, substr takes the whole item as the column; the test below then refuses it
        // whatever it contains.
        const auto dot = item.find('.');
        const std::string column = item.substr(0, dot);
        if (dot == std::string::npos || !isIdentifier(column))
            throw pg::parseError("logic tree", text, "cannot read \"" + item + "\"");
        FilterNode leaf;
        leaf.condition = parseOperation(column, item.substr(dot + 1), true);
        node.children.push_back(std::move(leaf));
    }
    return node;
}

std::vector<OrderTerm> parseOrder(const std::string& text)
{
    std::vector<OrderTerm> terms;
    for (const auto& part : splitTopLevel(stripSpaces(text), "order")) {
        OrderTerm term;
        std::size_t start = 0;
        bool first = true;
        // The `<=` gives an empty part one round, so that it is refused as a column name, and lets
        // `age.` fail on its empty modifier. In `age.desc` the last word sets start to 9, beyond
        // the length of 8, and the loop ends.
        while (start <= part.size()) {
            auto dot = part.find('.', start);
            if (dot == std::string::npos)
                dot = part.size();
            const std::string word = part.substr(start, dot - start);
            if (first) {
                if (!isIdentifier(word))
                    throw pg::parseError("order", text, "\"" + word + "\" is not a column name");
                term.column = word;
                first = false;
            } else if (word == "asc") {
                term.descending = false;
            } else if (word == "desc") {
                term.descending = true;
            } else if (word == "nullsfirst") {
                // Set only on request: while it is empty, the query compiler derives the place of
                // NULLs from the direction.
                term.nullsFirst = true;
            } else if (word == "nullslast") {
                term.nullsFirst = false;
            } else {
                throw pg::parseError("order", text, "unknown modifier \"" + word + "\"");
            }
            start = dot + 1;
        }
        terms.push_back(term);
    }
    return terms;
}

std::vector<std::string> parseNameList(const std::string& text)
{
    std::vector<std::string> names;
    for (const auto& part : splitTopLevel(stripSpaces(text), "column list")) {
        const std::string name = unquote(part);
        // Quotes are accepted around a name but do not widen what it may contain. An empty
        // parameter gives one empty name and is refused here.
        if (!isIdentifier(name))
            throw pg::parseError("column list", text, "\"" + name + "\" is not a column name");
        names.push_back(name);
    }
    return names;
}

// Unknown tokens are skipped, since preferences are requests and not demands. When a preference is
// repeated, the later token wins.
Preferences parsePrefer(const std::string& header)
{
    Preferences preferences;
    std::size_t start = 0;
    while (start < header.size()) {
        auto end = header.find_first_of(",;", start);
        if (end == std::string::npos)
            end = header.size();
        std::string token = header.substr(start, end - start);
        // Blanks are removed so that the comparisons below can be exact; they are case-sensitive.
        token.erase(
            std::remove_if(token.begin(), token.end(), [](char c) { return c == ' ' || c == '\t'; }), token.end());
        if (token == "return=representation") {
            preferences.returning = Preferences::Return::representation;
            // Minimal is also the default, so this flag tells a client that asked for it from one
            // that said nothing.
            preferences.returnGiven = true;
        } else if (token == "return=minimal") {
            preferences.returning = Preferences::Return::minimal;
            preferences.returnGiven = true;
        } else if (token == "return=headers-only") {
            preferences.returning = Preferences::Return::headersOnly;
            preferences.returnGiven = true;
        } else if (token == "count=exact" || token == "count=planned" || token == "count=estimated") {
            // Planned and estimated counts are answered with an exact one, which serves either
            // wish.
            preferences.countExact = true;
        } else if (token == "resolution=merge-duplicates") {
            preferences.resolution = Preferences::Resolution::mergeDuplicates;
        } else if (token == "resolution=ignore-duplicates") {
            preferences.resolution = Preferences::Resolution::ignoreDuplicates;
        } else if (token == "missing=default") {
            preferences.missingDefault = true;
        }
        start = end + 1;
    }
    return preferences;
}

RestQuery parseRestQuery(const std::vector<std::pair<std::string, std::string>>& parameters)
{
    RestQuery query;
    for (const auto& [key, value] : parameters) {
        if (key == "select") {
            query.select = parseSelect(value);
        } else if (key == "on_conflict") {
            query.onConflict = parseNameList(value);
        } else if (key == "columns") {
            // The optional stays empty without this parameter, so a caller can tell a missing list
            // from a given one.
            query.columns = parseNameList(value);
        } else if (key == "apikey") {
            // The key is not a column; without this branch it would be read as a filter and
            // refused.
            continue;
        } else {
            // The resource a parameter is for: the top table, or an embed named by its key path.
            static const std::vector<std::string> words
                = {"not.or", "not.and", "or", "and", "order", "limit", "offset"};
            std::string path;
            std::string name = key;
            // Whole keywords are tested first because `not.or` itself ends in `.or` and would
            // otherwise be split into a path "not" and the word "or". For the same reason the
            // longer words come first in the list: `school.not.or` must match `not.or`, or its
            // path would become "school.not".
            if (std::find(words.begin(), words.end(), key) == words.end()) {
                const auto word = std::find_if(
                    words.begin(), words.end(), [&](const std::string& w) { return endsWith(key, "." + w); });
                const auto dot = key.rfind('.');
                if (word != words.end()) {
                    // Removes the word and its dot: `school.order` has 12 characters, and 12 - 5 -
                    // 1 = 6 leaves "school".
                    path = key.substr(0, key.size() - word->size() - 1);
                    name = *word;
                } else if (dot != std::string::npos) {
                    // The last dot separates the column, so `a.b.id` filters column "id" of the
                    // nested resource "a.b".
                    path = key.substr(0, dot);
                    name = key.substr(dot + 1);
                }
            }
            // Creates the entry on first use, so parameters for one resource meet here in any
            // order. Repeated filters add up, while a repeated order, limit or offset replaces the
            // earlier one.
            ResourceQuery& resource = query.resources[path];
            if (name == "order")
                resource.order = parseOrder(value);
            else if (name == "limit")
                resource.limit = parseCount("limit", value);
            else if (name == "offset")
                resource.offset = parseCount("offset", value);
            else
                resource.filters.push_back(parseFilter(name, value));
        }
    }
    return query;
}

} // namespace quillora::backend
