#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "features/recycle_bin/data/recycle_bin_repository.h"
#include "features/recycle_bin/domain/recycle_groups.h"

#include <QMap>

#include <memory>

namespace quillora::recycle_bin {

// A school's bin as the page shows it: the groups, and the deleting users' names by auth user id.
struct RecycleBin {
    QList<DeletedGroup> groups;
    QMap<QString, QString> names;
};

// The repository on the application's backend client.
extern const state::Provider<std::shared_ptr<const RecycleBinRepository>> recycleBinRepositoryProvider;

// A school's bin (by school id), read once per watch; disposed when nobody watches.
extern const state::Family<state::AsyncValue<RecycleBin>, QString> recycleBinProvider;

// Reads the school's bin: the copies, then the names of those who deleted them, then the groups.
QCoro::Task<RecycleBin> loadRecycleBin(std::shared_ptr<const RecycleBinRepository> repository, QString schoolId);

} // namespace quillora::recycle_bin
