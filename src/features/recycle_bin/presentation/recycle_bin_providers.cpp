/*
 * Connects the page to the data: one provider makes the repository from the backend client, the
 * other runs loadRecycleBin for a school id and exposes its progress as an AsyncValue.
 */
#include "features/recycle_bin/presentation/recycle_bin_providers.h"

#include "core/session/backend_client_provider.h"
#include "core/state/ref.h"

namespace quillora::recycle_bin {

const state::Provider<std::shared_ptr<const RecycleBinRepository>> recycleBinRepositoryProvider
    = state::provider([](state::Ref& ref) {
          return std::make_shared<const RecycleBinRepository>(ref.watch(session::backendClientProvider));
      });

const state::Family<state::AsyncValue<RecycleBin>, QString> recycleBinProvider
    = state::family<QString>([](state::Ref& ref, const QString& schoolId) {
          return ref.task(loadRecycleBin(ref.watch(recycleBinRepositoryProvider), schoolId));
      });

QCoro::Task<RecycleBin> loadRecycleBin(std::shared_ptr<const RecycleBinRepository> repository, QString schoolId)
{
    // The rows must come first, since they say whose names to ask for. The list gets one id per
    // row with a known deleter, so an id can occur several times. An exception from either read
    // ends the coroutine without a partial bin.
    QList<DeletedRow> rows = co_await repository->load(schoolId);
    QStringList deleters;
    for (const DeletedRow& row : rows) {
        if (row.deletedBy)
            deleters.append(*row.deletedBy);
    }
    QMap<QString, QString> names = co_await repository->names(deleters);
    co_return RecycleBin {groupDeleted(std::move(rows)), std::move(names)};
}

} // namespace quillora::recycle_bin
