/*
 * Reads the deleted rows of a school, looks up people's names and asks the server to restore
 * copies, each as a coroutine over the shared client. The rows from load carry the ids that the
 * other two take: deletedBy for names, id for restore. Arguments are taken by value, so they stay
 * valid while a request is awaited.
 */
#include "features/recycle_bin/data/recycle_bin_repository.h"

#include "core/session/backend_client.h"

#include <QJsonArray>

#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace quillora::recycle_bin {

namespace {

// A missing count or one that is not a number becomes 0; a fraction is cut off, so 2.9 gives 2.
int countOf(const QJsonObject& answer, const char* key)
{
    const QJsonValue value = answer.value(QLatin1String(key));
    return value.isDouble() ? int(std::trunc(value.toDouble())) : 0;
}

} // namespace

RecycleBinRepository::RecycleBinRepository(std::shared_ptr<session::BackendClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<QList<DeletedRow>> RecycleBinRepository::load(QString schoolId) const
{
    session::TableQuery query = m_client->from(u"deleted_record"_s);
    // The order also decides what the limit leaves out: beyond 1000 copies, the oldest are
    // missing.
    query.select(u"id,batch_id,table_name,row_data,deleted_at,deleted_by"_s)
        .eq(u"school_id"_s, schoolId)
        .is(u"restored_at"_s, QVariant())
        .order(u"deleted_at"_s)
        .limit(kRecycleBinLoadLimit);
    const QJsonArray answer = co_await query.rows();
    QList<DeletedRow> rows;
    rows.reserve(answer.size());
    // One malformed row fails the whole load; no partial list is returned.
    for (const QJsonValue& row : answer) {
        if (!row.isObject())
            throw MalformedDeletedRow("deleted_record: a row that is not an object");
        rows.append(DeletedRow::fromJson(row.toObject()));
    }
    co_return rows;
}

QCoro::Task<QMap<QString, QString>> RecycleBinRepository::names(QStringList authUserIds) const
{
    authUserIds.removeDuplicates();
    QMap<QString, QString> names;
    if (authUserIds.isEmpty())
        co_return names;
    QVariantList ids;
    for (const QString& id : authUserIds)
        ids.append(id);
    session::TableQuery query = m_client->from(u"person"_s);
    query.select(u"auth_user_id,full_name"_s).in(u"auth_user_id"_s, ids);
    const QJsonArray answer = co_await query.rows();
    for (const QJsonValue& value : answer) {
        const QJsonObject person = value.toObject();
        const QJsonValue id = person.value(u"auth_user_id"_s);
        // A person without a text id is skipped, while one without a text name is kept with an
        // empty name.
        if (!id.isString())
            continue;
        names.insert(id.toString(), person.value(u"full_name"_s).toString());
    }
    co_return names;
}

QCoro::Task<RestoreOutcome> RecycleBinRepository::restore(QStringList ids) const
{
    QJsonArray list;
    for (const QString& id : ids)
        list.append(id);
    const QJsonObject params {{u"p_ids"_s, list}};
    const session::TableQuery call = m_client->rpc(u"restore_deleted"_s, params);
    const session::RestResult result = co_await call.execute();
    QJsonValue answer = result.data;
    // The answer may be the object itself or an array with the object first. An empty array stays
    // an array and is refused below.
    if (answer.isArray() && !answer.toArray().isEmpty())
        answer = answer.toArray().first();
    if (!answer.isObject())
        throw std::runtime_error("restore_deleted: unexpected answer");
    co_return RestoreOutcome {countOf(answer.toObject(), "restored"), countOf(answer.toObject(), "failed")};
}

} // namespace quillora::recycle_bin
