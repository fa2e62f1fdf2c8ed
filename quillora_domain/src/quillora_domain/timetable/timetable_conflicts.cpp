/*
 * Finds double bookings by grouping the lessons twice, once by teacher and cell and once by class
 * and cell. Each group with a clash becomes one conflict with a ready message, and a final sort
 * sets the order. One lesson can appear in a conflict of both kinds.
 */
#include "quillora_domain/timetable/timetable_conflicts.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <tuple>

namespace quillora::domain::timetable {

namespace {

QString cellKey(const QString& id, int day, int period)
{
    // The separators keep day 1 period 11 apart from day 11 period 1.
    return id + u'|' + QString::number(day) + u'|' + QString::number(period);
}

// " on <day name> P<period>": names are concatenated, never formatted, so a name holding "%1" stays as typed.
QString cellText(int day, int period)
{
    return QStringLiteral(" on ") + conflictDayName(day) + QStringLiteral(" P") + QString::number(period);
}

// Groups of slot indexes sharing a key, in the order of each group's first slot.
template <typename KeyOf> QList<QList<qsizetype>> groupSlots(const QList<ConflictSlot>& slots, KeyOf keyOf)
{
    // Maps each key to its position in `groups`. The groups live in a list because QHash iterates
    // in no fixed order, which would make the messages change places between runs.
    QHash<QString, qsizetype> groupOf;
    QList<QList<qsizetype>> groups;
    for (qsizetype i = 0; i < slots.size(); ++i) {
        const auto key = keyOf(slots[i]);
        // A slot without a key joins no group; lessons without a teacher are left out this way.
        if (!key)
            continue;
        const auto found = groupOf.constFind(*key);
        if (found == groupOf.constEnd()) {
            groupOf.insert(*key, groups.size());
            groups.append(QList<qsizetype> {i});
        } else {
            groups[*found].append(i);
        }
    }
    return groups;
}

} // namespace

QString conflictKindText(ConflictKind kind)
{
    return kind == ConflictKind::teacherDoubleBooked ? QStringLiteral("ConflictKind.teacherDoubleBooked")
                                                     : QStringLiteral("ConflictKind.classDoubleBooked");
}

QString conflictDayName(int day)
{
    static const QStringList names = {QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"),
        QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat"), QStringLiteral("Sun")};
    if (day >= 1 && day <= 7)
        return names[day - 1];
    return QStringLiteral("Day %1").arg(day);
}

QList<TimetableConflict> detectConflicts(const QList<ConflictSlot>& slots)
{
    QList<TimetableConflict> conflicts;
    const auto byTeacher = groupSlots(slots, [](const ConflictSlot& slot) -> std::optional<QString> {
        if (!slot.teacherPersonId)
            return std::nullopt;
        return cellKey(*slot.teacherPersonId, slot.day, slot.period);
    });
    for (const auto& group : byTeacher) {
        QStringList classIds;
        QStringList classNames;
        for (const qsizetype i : group) {
            // Ids decide whether there is a clash: two lessons of the same class in one cell count
            // once here and are reported by the class check below.
            if (!classIds.contains(slots[i].classId))
                classIds.append(slots[i].classId);
            // Names serve the message only, so two classes that are both called "7A" still clash
            // but are listed once.
            if (!classNames.contains(slots[i].className))
                classNames.append(slots[i].className);
        }
        if (classIds.size() < 2)
            continue;
        const auto& first = slots[group.first()];
        conflicts.append({ConflictKind::teacherDoubleBooked, first.day, first.period,
            first.teacherName.value_or(QStringLiteral("A teacher")) + QStringLiteral(" is booked in ")
                + classNames.join(QStringLiteral(", ")) + cellText(first.day, first.period)});
    }
    const auto byClass = groupSlots(slots, [](const ConflictSlot& slot) -> std::optional<QString> {
        return cellKey(slot.classId, slot.day, slot.period);
    });
    for (const auto& group : byClass) {
        // Here lessons are counted, not distinct ids: three slots of one class in one cell give
        // "has 3 lessons".
        if (group.size() < 2)
            continue;
        const auto& first = slots[group.first()];
        conflicts.append({ConflictKind::classDoubleBooked, first.day, first.period,
            first.className + QStringLiteral(" has ") + QString::number(group.size()) + QStringLiteral(" lessons")
                + cellText(first.day, first.period)});
    }
    // Kinds sort in the order the enum declares them, so reordering it would change the list.
    // Conflicts equal in kind, day and period keep the order of their first slots.
    std::stable_sort(conflicts.begin(), conflicts.end(), [](const auto& a, const auto& b) {
        return std::tie(a.kind, a.day, a.period) < std::tie(b.kind, b.day, b.period);
    });
    return conflicts;
}

} // namespace quillora::domain::timetable
