/*
 * Gathers deleted rows into groups that look like one act of deletion and describes each group.
 * groupDeleted sorts the rows newest first and compares neighbours only, and DeletedGroup then
 * derives its main row, counts, time and ids from its rows on each call.
 */
#include "features/recycle_bin/domain/recycle_groups.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace quillora::recycle_bin {

namespace {

constexpr qint64 joiningGapMicros = 60LL * 1000 * 1000;

// The same user is required, or none on both sides; after that, either a shared batch or a gap of
// at most one minute is enough, with exactly 60 seconds still joining.
bool joins(const DeletedRow& previous, const DeletedRow& row)
{
    if (previous.deletedBy != row.deletedBy)
        return false;
    return previous.batchId == row.batchId
        || std::llabs(previous.deletedAtMicros - row.deletedAtMicros) <= joiningGapMicros;
}

} // namespace

int tablePriority(const QString& tableName)
{
    static const QStringList order = {u"student"_s, u"level"_s, u"sub_class"_s, u"subject"_s, u"department"_s,
        u"assessment"_s, u"sequence"_s, u"subject_group"_s, u"fee_structure"_s, u"report_card_template"_s,
        u"library_material"_s, u"staff_employment"_s, u"role_assignment"_s, u"subject_offering"_s, u"teacher_subject"_s,
        u"timetable_slot"_s, u"mark"_s};
    const qsizetype at = order.indexOf(tableName);
    // Tables not in the list share the rank after the last one: mark has 16, an unlisted table 17.
    return at < 0 ? int(order.size()) : int(at);
}

// The group must have at least one row, as the result is dereferenced unchecked. Among equals the
// first row wins, which is the newest in a group from groupDeleted.
const DeletedRow& DeletedGroup::main() const
{
    const auto before = [](const DeletedRow& a, const DeletedRow& b) {
        const int pa = tablePriority(a.tableName);
        const int pb = tablePriority(b.tableName);
        if (pa != pb)
            return pa < pb;
        return a.label().has_value() && !b.label().has_value();
    };
    return *std::min_element(rows.begin(), rows.end(), before);
}

QList<QPair<QString, int>> DeletedGroup::counts() const
{
    QList<QPair<QString, int>> result;
    if (rows.isEmpty())
        return result;
    // The main table is entered with 0 to put it first; the loop then counts its rows too. Two
    // marks and a student give student 1, mark 2.
    result.append({main().tableName, 0});
    for (const DeletedRow& row : rows) {
        const auto found = std::find_if(result.begin(), result.end(),
            [&](const QPair<QString, int>& entry) { return entry.first == row.tableName; });
        if (found == result.end())
            result.append({row.tableName, 1});
        else
            ++found->second;
    }
    return result;
}

QDateTime DeletedGroup::deletedAt() const
{
    const auto latest = std::max_element(rows.begin(), rows.end(),
        [](const DeletedRow& a, const DeletedRow& b) { return a.deletedAtMicros < b.deletedAtMicros; });
    // A group without rows gives an invalid date-time.
    return latest == rows.end() ? QDateTime() : latest->deletedAt;
}

QStringList DeletedGroup::ids() const
{
    QStringList result;
    for (const DeletedRow& row : rows)
        result.append(row.id);
    return result;
}

QList<DeletedGroup> groupDeleted(QList<DeletedRow> rows)
{
    // Stable, so rows deleted at the same instant keep the order they came in.
    std::stable_sort(rows.begin(), rows.end(),
        [](const DeletedRow& a, const DeletedRow& b) { return a.deletedAtMicros > b.deletedAtMicros; });
    QList<DeletedGroup> groups;
    for (DeletedRow& row : rows) {
        // Compared with the group's last row, not its first, so groups can chain: one user's
        // deletions at 0, 50 and 100 seconds form one group.
        if (!groups.isEmpty() && joins(groups.last().rows.last(), row))
            groups.last().rows.append(std::move(row));
        else
            groups.append(DeletedGroup {{std::move(row)}});
    }
    return groups;
}

} // namespace quillora::recycle_bin
