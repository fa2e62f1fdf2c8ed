#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>

namespace quillora::finance {

// Whether a pupil's report card may be printed.
enum class PrintHold { allowed, heldForFees };

inline PrintHold printHoldFor(const QString& studentId, const QSet<QString>& heldIds)
{
    return heldIds.contains(studentId) ? PrintHold::heldForFees : PrintHold::allowed;
}

// The items that may be printed (their id not held), in input order, and the names of the others, in input order.
template <typename Item, typename IdOf, typename NameOf>
std::pair<QList<Item>, QStringList> splitForPrint(
    const QList<Item>& items, const QSet<QString>& heldIds, IdOf idOf, NameOf nameOf)
{
    std::pair<QList<Item>, QStringList> split;
    for (const Item& item : items) {
        if (heldIds.contains(idOf(item)))
            split.second.append(nameOf(item));
        else
            split.first.append(item);
    }
    return split;
}

} // namespace quillora::finance
