/*
 * Counts the rows of a few fixed tables through a live query; both functions share the column
 * alias c.
 */
#include "features/sync_status/data/local_row_counts.h"

#include "data/local/power_sync_db.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace quillora::sync_status {

std::unique_ptr<local::LiveQuery> watchRowCount(const QString& table)
{
    static const QStringList counted {u"school"_s, u"role_assignment"_s, u"subject"_s};
    // SQL can't bind a table name as a parameter, so it is checked here before being joined to the
    // text.
    if (!counted.contains(table))
        throw std::invalid_argument("the sync panel counts no such table");
    return local::powerSyncDb->watch(u"SELECT count(*) AS c FROM "_s + table);
}

qlonglong rowCountOf(const local::ResultSet& rows)
{
    return rows.isEmpty() ? 0 : rows.first()[u"c"].toLongLong();
}

} // namespace quillora::sync_status
