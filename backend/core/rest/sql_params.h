#pragma once

#include "db/database.h"

#include <map>
#include <string>
#include <vector>

namespace quillora::backend {

// The conditions that always and never hold, in the form both stores read.
inline const std::string sqlTrue = "TRUE";
inline const std::string sqlFalse = "FALSE";

// The values bound to one statement. Each value gets a numbered placeholder "?N", so fragments can be built
// in any order and put together later; values shared by many fragments (the caller's ids) are bound once.
class SqlParams {
public:
    std::string add(SqlValue value)
    {
        m_values.push_back(std::move(value));
        return "?" + std::to_string(m_values.size());
    }

    // One placeholder per name, bound the first time it is asked for.
    std::string shared(const std::string& name, const SqlValue& value)
    {
        if (const auto found = m_shared.find(name); found != m_shared.end())
            return found->second;
        return m_shared[name] = add(value);
    }

    // A fragment made once per name (for example a list of placeholders) and reused as it is.
    template <typename Make> std::string sharedFragment(const std::string& name, Make&& make)
    {
        const std::string key = "fragment:" + name;
        if (const auto found = m_shared.find(key); found != m_shared.end())
            return found->second;
        std::string fragment = make();
        return m_shared[key] = fragment;
    }

    const std::vector<SqlValue>& values() const { return m_values; }

    // A fresh table alias for a subquery: "q1", "q2", ...
    std::string nextAlias() { return "q" + std::to_string(++m_aliases); }

private:
    std::vector<SqlValue> m_values;
    std::map<std::string, std::string> m_shared;
    int m_aliases = 0;
};

} // namespace quillora::backend
