#pragma once

#include <QSet>
#include <QString>

namespace quillora::staff {

// What turns one set of subject ids into another.
struct SubjectDelta {
    QSet<QString> toAdd; // in the new set only
    QSet<QString> toRemove; // in the old set only

    static SubjectDelta between(const QSet<QString>& before, const QSet<QString>& after)
    {
        return {after - before, before - after};
    }
    bool isEmpty() const { return toAdd.isEmpty() && toRemove.isEmpty(); }
};

} // namespace quillora::staff
