/*
 * Sorts a school's levels once, when built, and draws from that order both the groups of levels
 * sharing an order and the test for the last year. Both rely on equal orders standing side by side
 * after the sort.
 */
#include "domain/academics/class_hierarchy.h"

#include "core/utils/sort.h"

#include <algorithm>

namespace quillora::academics {

ClassHierarchy::ClassHierarchy(QList<Level> levels)
    : m_levels(std::move(levels))
{
    std::stable_sort(m_levels.begin(), m_levels.end(), [](const Level& a, const Level& b) {
        if (a.order != b.order)
            return a.order < b.order;
        return utils::compareText(a.name, b.name) < 0;
    });
    for (qsizetype i = 1; i < m_levels.size(); ++i) {
        if (m_levels[i].order != m_levels[i - 1].order)
            continue;
        // Orders 1, 2, 2, 2 give one entry: the second 2 opens it with its predecessor, the third
        // is only appended.
        if (m_duplicates.isEmpty() || m_duplicates.last().order != m_levels[i].order)
            m_duplicates.append({m_levels[i].order, {m_levels[i - 1]}});
        m_duplicates.last().levels.append(m_levels[i]);
    }
}

bool ClassHierarchy::isTerminal(const QString& levelId) const
{
    const auto found
        = std::find_if(m_levels.begin(), m_levels.end(), [&](const Level& level) { return level.id == levelId; });
    // Levels that share the highest order are all the last year: none of them leads anywhere.
    return found != m_levels.end() && found->order == m_levels.last().order;
}

} // namespace quillora::academics
