#pragma once

#include "data/local/schema/schema.h"

#include <QStringList>

namespace quillora::local::detail {

// The upload queue: `ps_crud` holds one row per queued local write, `ps_tx` hands out the transaction ids.
QStringList uploadQueueTableStatements();

// The triggers that queue every local INSERT (as a put of the whole row), UPDATE (as a patch of the changed
// columns) and DELETE of a synced table, under the writing transaction's id. They stay silent on a
// connection that does not queue its writes, and refuse an update that changes a row's id.
QStringList uploadQueueTriggerStatements(const TableSpec& table);

// Every trigger that uploadQueueTriggerStatements creates is named with this prefix.
inline constexpr QStringView uploadQueueTriggerPrefix = u"ps_queue_";

} // namespace quillora::local::detail
