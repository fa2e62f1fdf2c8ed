#pragma once

#include "domain/academics/level.h"

#include <QList>

namespace quillora::academics {

// Levels that share one order, as two devices give them when each adds a level before hearing of the other's:
// in the order the hierarchy holds them.
struct DuplicateLevelOrder {
    int order = 0;
    QList<Level> levels;
};

// A school's levels from first to last: by order, then by name where two levels share an order (each such
// order is reported, so that a screen can offer to renumber). Orders need not start at 1 nor follow each other.
class ClassHierarchy {
public:
    explicit ClassHierarchy(QList<Level> levels);

    const QList<Level>& levels() const { return m_levels; }
    // Whether `levelId` is a level of the highest order; false for an id that is not among the levels.
    bool isTerminal(const QString& levelId) const;
    // Every order held by more than one level, smallest first; empty when each level has its own.
    const QList<DuplicateLevelOrder>& duplicates() const { return m_duplicates; }

private:
    QList<Level> m_levels;
    QList<DuplicateLevelOrder> m_duplicates;
};

} // namespace quillora::academics
