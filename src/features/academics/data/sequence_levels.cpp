/*
 * Reads a school's levels and their classes with one joined query and folds the rows into one
 * entry per level.
 */
#include "features/academics/data/sequence_levels.h"

#include "data/local/power_sync_db.h"

using namespace Qt::StringLiterals;

namespace quillora::academics {

QCoro::Task<QList<SequenceLevel>> levelsWithClasses(QString schoolId)
{
    if (!local::powerSyncReady)
        co_return {};
    const local::Params params {schoolId};
    // Ordering by l.id after order_index keeps the rows of levels with equal order together, which
    // the loop below relies on.
    const local::ResultSet rows = co_await local::powerSyncDb->getAll(
        u"SELECT l.id AS level_id, l.name AS level_name, c.id AS class_id, c.name AS class_name FROM level l "
        "LEFT JOIN sub_class c ON c.level_id = l.id WHERE l.school_id = ? "
        "ORDER BY l.order_index, l.id, c.name"_s,
        params);
    QList<SequenceLevel> levels;
    for (const local::Row& row : rows) {
        const QString levelId = row[u"level_id"].toString();
        // Only the last level is compared, so rows L1, L1, L2 give two entries; a level without
        // classes keeps an empty list.
        if (levels.isEmpty() || levels.back().id != levelId)
            levels.append({levelId, row[u"level_name"].toString(), {}});
        if (!row[u"class_id"].isNull())
            levels.back().classes.append({row[u"class_id"].toString(), row[u"class_name"].toString()});
    }
    co_return levels;
}

} // namespace quillora::academics
