/*
 * Reads backend tables for the console as JSON objects and updates organisations. The paged reader
 * collects a table over several requests, and the school documents are grouped from its result;
 * fetchRows makes a single request. The review function only builds values and sends nothing
 * itself. The client is taken as a shared_ptr by value, so each coroutine keeps it alive while it
 * waits.
 */
#include "features/console/data/platform_reads.h"

#include "core/session/backend_client.h"
#include "features/console/domain/platform_actions.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace quillora::console {

QCoro::Task<PlatformRows> fetchAllRows(
    std::shared_ptr<session::BackendClient> client, QString select, QString orderColumn, QString table)
{
    PlatformRows read;
    for (int offset = 0;; offset += platformPageRows) {
        session::TableQuery query = client->from(table);
        // Both ends of the range count, hence the minus 1: the first page is 0 to 999, the next
        // 1000 to 1999. A table of 2,500 rows ends on the third page with 500 rows; one of exactly
        // 2,000 needs a third, empty page to end.
        query.select(select).order(orderColumn).range(offset, offset + platformPageRows - 1);
        QCoro::Task<QJsonArray> reading = query.rows();
        const QJsonArray page = co_await std::move(reading);
        for (const QJsonValue& row : page)
            read.rows.append(row.toObject());
        if (page.size() < platformPageRows)
            co_return read;
        // Reached only after a full page, so the twentieth one, from offset 19,000, brings the
        // total to 20,000 and stops the reading.
        if (read.rows.size() >= platformRowLimit) {
            read.capped = true;
            co_return read;
        }
    }
}

QCoro::Task<QList<QJsonObject>> fetchRows(
    std::shared_ptr<session::BackendClient> client, QString table, QString select, QString orderColumn, int limit)
{
    session::TableQuery query = client->from(table);
    query.select(select);
    // An empty column name leaves the order out of the request.
    if (!orderColumn.isEmpty())
        query.order(orderColumn);
    if (limit > 0)
        query.limit(limit);
    QCoro::Task<QJsonArray> reading = query.rows();
    const QJsonArray rows = co_await std::move(reading);
    QList<QJsonObject> out;
    out.reserve(rows.size());
    for (const QJsonValue& row : rows)
        out.append(row.toObject());
    co_return out;
}

QCoro::Task<QMap<QString, QList<QJsonObject>>> fetchSchoolDocuments(std::shared_ptr<session::BackendClient> client)
{
    QCoro::Task<PlatformRows> reading = fetchAllRows(client,
        u"id, school_id, category, doc_type, storage_path, original_name"_s, u"created_at"_s, u"school_document"_s);
    const PlatformRows documents = co_await std::move(reading);
    // The first document of a school creates its list, so a school without documents has no key in
    // the map.
    QMap<QString, QList<QJsonObject>> bySchool;
    // The pages come newest first; each school's documents are shown oldest first, as they were filed.
    for (auto it = documents.rows.crbegin(); it != documents.rows.crend(); ++it)
        bySchool[rowText(*it, u"school_id"_s)].append(*it);
    co_return bySchool;
}

} // namespace quillora::console

namespace quillora::console {

QCoro::Task<bool> updateOrganization(std::shared_ptr<session::BackendClient> client, QString id, QJsonObject values)
{
    session::TableQuery query = client->from(u"organization"_s);
    // Selecting the id makes the server return the rows it changed, and their presence is the
    // result. An id that matches no row therefore also gives false.
    query.update(values).eq(u"id"_s, id).select(u"id"_s);
    QCoro::Task<QJsonArray> updating = query.rows();
    const QJsonArray changed = co_await std::move(updating);
    co_return !changed.isEmpty();
}

QJsonObject organizationReview(const QString& status, const QString& reviewer, const QString& note)
{
    // An empty reviewer is written as JSON null, not as an empty string.
    QJsonObject values {{u"status"_s, status},
        {u"reviewed_by"_s, reviewer.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(reviewer)},
        {u"reviewed_at"_s, QDateTime::currentDateTime().toString(Qt::ISODateWithMs)}};
    // Without a note the key is left out altogether, so an update with these values does not touch
    // that column.
    if (!note.isEmpty())
        values.insert(u"review_note"_s, note);
    return values;
}

} // namespace quillora::console
