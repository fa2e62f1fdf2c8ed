#pragma once

#include "data/local/row.h"

#include <QString>

#include <memory>

namespace quillora::local {
class LiveQuery;
}

namespace quillora::sync_status {

// A live count of the rows of `table` in the local database, which must be open: one of the tables the sync
// panel counts (school, role_assignment, subject); any other name throws std::invalid_argument, so no outside
// text reaches the statement.
std::unique_ptr<local::LiveQuery> watchRowCount(const QString& table);

// The count a result of watchRowCount holds.
qlonglong rowCountOf(const local::ResultSet& rows);

} // namespace quillora::sync_status
