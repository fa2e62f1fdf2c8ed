/*
 * Provides the bytes of branding pictures by path and turns a failed download into "no bytes", so
 * that watchers see an ordinary value instead of an error.
 */
#include "features/school/presentation/branding_providers.h"

#include "features/school/data/school_repository.h"

namespace quillora::school {

namespace {

// Both parameters are taken by value, so they live in the coroutine's frame for as long as the
// download runs.
QCoro::Task<std::optional<QByteArray>> downloadOrNone(std::shared_ptr<const SchoolRepository> repository, QString path)
{
    try {
        co_return co_await repository->brandingBytes(std::move(path));
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace

const state::Family<state::AsyncValue<std::optional<QByteArray>>, QString> brandingBytesProvider
    = state::family<QString>(
        [](state::Ref& ref, const QString& path) -> state::AsyncValue<std::optional<QByteArray>> {
            if (path.isEmpty())
                return state::AsyncValue<std::optional<QByteArray>>::data(std::nullopt);
            return ref.task(downloadOrNone(ref.read(schoolRepositoryProvider), path));
        },
        state::keepAlive);

} // namespace quillora::school
