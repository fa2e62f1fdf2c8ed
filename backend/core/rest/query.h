#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillora::backend {

// One entry of `select`: a column (optionally renamed and cast), `*`, or an embedded resource.
struct SelectItem {
    enum class Kind { column, star, embed };
    Kind kind = Kind::column;
    std::string name; // the column, or the embed's table or foreign-key column
    std::string alias; // the key in the answer; empty keeps the name
    std::string cast;
    std::string hint; // `table!hint(...)`: the foreign-key column that disambiguates
    bool inner = false; // `!inner`: parents without a matching embedded row are left out
    std::vector<SelectItem> children;

    const std::string& key() const { return alias.empty() ? name : alias; }
};

// A condition on one column: `col=op.value`, `col=not.op.value`, or the same inside `or=(...)`.
// A range literal as `[lower,upper)`: a missing bound is unbounded; `empty` holds nothing.
struct ValueRange {
    bool empty = false;
    std::optional<std::string> lower;
    std::optional<std::string> upper;
    bool lowerInclusive = false;
    bool upperInclusive = false;
};

struct Condition {
    std::string column;
    // eq neq gt gte lt lte like ilike match imatch is isdistinct in cs cd ov fts plfts phfts wfts sr nxr sl nxl adj
    std::string op;
    bool negated = false;
    std::string value;
    std::vector<std::string> list; // for in, cs, cd, ov
    ValueRange range; // for sr, nxr, sl, nxl, adj
};

struct FilterNode {
    enum class Kind { condition, all, any };
    Kind kind = Kind::condition;
    bool negated = false;
    Condition condition;
    std::vector<FilterNode> children;
};

struct OrderTerm {
    std::string column;
    bool descending = false;
    std::optional<bool> nullsFirst;
};

// The filters, order and paging of one resource (the top table or an embed, named by its key path).
struct ResourceQuery {
    std::vector<FilterNode> filters; // ANDed
    std::vector<OrderTerm> order;
    std::optional<long long> limit;
    std::optional<long long> offset;
};

struct Preferences {
    enum class Return { minimal, representation, headersOnly };
    Return returning = Return::minimal;
    bool returnGiven = false;
    bool countExact = false;
    enum class Resolution { none, mergeDuplicates, ignoreDuplicates };
    Resolution resolution = Resolution::none;
    bool missingDefault = false;
};

// A parsed request on /rest/v1/<table>.
struct RestQuery {
    std::vector<SelectItem> select; // empty: `*`
    std::map<std::string, ResourceQuery> resources; // "" is the top table, "school" an embed, "a.b" nested
    std::vector<std::string> onConflict;
    std::optional<std::vector<std::string>> columns;
};

} // namespace quillora::backend
