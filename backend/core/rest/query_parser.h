#pragma once

#include "rest/query.h"

#include <string>
#include <utility>
#include <vector>

namespace quillora::backend {

// The hosted REST query grammar. Every function throws PgError PGRST100 on text it cannot read; names are
// only checked for their form here, against the catalogue by the compiler.
std::vector<SelectItem> parseSelect(const std::string& text);
// One filter parameter: `key=value` as the query string gives it (key "or", "not.and", a column, or with an
// embed path "school.name").
FilterNode parseFilter(const std::string& column, const std::string& value);
// `(a.eq.1,and(b.gt.2,c.lt.3))` after `or=` / `and=`.
FilterNode parseLogicTree(bool any, bool negated, const std::string& text, int depth = 0);
std::vector<OrderTerm> parseOrder(const std::string& text);
// `in.(a,"b,c")` lists and `{a,b}` arrays: the unquoted items.
std::vector<std::string> parseList(const std::string& text, char open, char close);
// `"a","b"` or `a,b` as in ?columns= and ?on_conflict=.
std::vector<std::string> parseNameList(const std::string& text);
Preferences parsePrefer(const std::string& header);

// Parses every query parameter of a request into a RestQuery.
RestQuery parseRestQuery(const std::vector<std::pair<std::string, std::string>>& parameters);

bool isIdentifier(const std::string& text);

} // namespace quillora::backend
