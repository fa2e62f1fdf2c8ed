#pragma once

#include "data/local/schema/schema.h"

namespace quillora::local::detail {

class Connection;

// Brings the database file in line with the schema, in one transaction: creates missing tables, rebuilds a
// table whose columns differ (keeping the values of the columns it shares with the declaration), creates the
// declared indexes and drops undeclared ones, and (re)creates the upload queue and its triggers. A file that
// recorded this schema's version (`ps_schema`) when it was last brought in line is left as it is.
void applySchema(Connection& connection, const Schema& schema);

// The transaction id that the next queued local transaction takes.
qint64 nextUploadTransactionId(Connection& connection);

} // namespace quillora::local::detail
