/*
 * Stores and fetches report card PDFs by path in one storage bucket, opened anew from the shared
 * backend client for each call; failures reach whoever awaits the task.
 */
#include "features/reportcards/data/backend_card_storage.h"

#include "core/session/backend_client.h"
#include "core/session/storage_bucket.h"

using namespace Qt::StringLiterals;

namespace quillora::reportcards {

BackendCardStorage::BackendCardStorage(std::shared_ptr<session::BackendClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<> BackendCardStorage::upload(QString path, QByteArray pdf) const
{
    const session::StorageBucket bucket = m_client->storage(u"report-cards"_s);
    // With `upsert`, a card stored again at the same path replaces the earlier file.
    auto task = bucket.upload(std::move(path), std::move(pdf),
        {.cacheControl = u"3600"_s, .contentType = u"application/pdf"_s, .upsert = true});
    co_await task;
}

QCoro::Task<QByteArray> BackendCardStorage::download(QString path) const
{
    const session::StorageBucket bucket = m_client->storage(u"report-cards"_s);
    auto task = bucket.download(std::move(path));
    co_return co_await task;
}

} // namespace quillora::reportcards
