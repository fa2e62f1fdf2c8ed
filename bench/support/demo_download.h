#pragma once

// The demonstration school as the sync applier receives it: one download batch of every row.
#include "data/demo/demo_school.h"
#include "data/local/database.h"

namespace quillora::bench {

inline local::DownloadBatch downloadOf(const demo::DemoSchool& school)
{
    local::DownloadBatch batch;
    for (const auto& table : school.tables) {
        for (const auto& row : table.rows)
            batch.ops.push_back(
                {local::DownloadOp::Kind::put, table.name, row.first().toString(), demo::rowJson(table, row)});
    }
    return batch;
}

} // namespace quillora::bench
