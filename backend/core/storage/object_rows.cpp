/*
 * Maps rows of storage_object to ObjectRow and back, and to the JSON shown to clients. Reading
 * relies on the fixed column order that findObject puts in its SELECT and readObject takes apart
 * by position. An object is identified by its bucket and name together, both when it is looked up
 * and when a save meets an existing row.
 */
#include "storage/object_rows.h"

#include "db/database.h"
#include "http/http_util.h"

namespace quillora::backend {

namespace {

QString q(const std::string& value)
{
    return QString::fromStdString(value);
}

} // namespace

// The order is a contract with readObject; a column added or moved here needs the same change
// there.
const char* const objectColumns = "id, name, content_type, cache_control, size, etag, owner, created_at, updated_at";

// Fills the ObjectRow members by position, so the order of the struct's fields matters as well:
// column 4 is the integer size, the others are text.
ObjectRow readObject(const Statement& statement)
{
    return {statement.text(0), statement.text(1), statement.text(2), statement.text(3), statement.integer(4),
        statement.text(5), statement.text(6), statement.text(7), statement.text(8)};
}

std::optional<ObjectRow> findObject(Connection& connection, const std::string& bucket, const std::string& name)
{
    Statement statement = connection.prepare(
        std::string("SELECT ") + objectColumns + " FROM storage_object WHERE bucket = ?1 AND name = ?2");
    statement.bindAll({bucket, name});
    if (!statement.step())
        return std::nullopt;
    return readObject(statement);
}

void saveObject(Connection& connection, const std::string& bucket, const ObjectRow& row)
{
    // A conflict on (bucket, name) turns the insert into an update that leaves id, owner and
    // created_at as they were, so the row's id and owner are used only for a new object. ?9 is
    // bound once and fills both times, which makes them equal on a new row.
    connection
        .prepare("INSERT INTO storage_object (id, bucket, name, content_type, cache_control, size, etag, owner, "
                 "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9) ON CONFLICT (bucket, name) "
                 "DO UPDATE SET content_type = excluded.content_type, cache_control = excluded.cache_control, size = "
                 "excluded.size, etag = excluded.etag, updated_at = excluded.updated_at")
        .bindAll({row.id, bucket, row.name, row.contentType, row.cacheControl, row.size, row.etag,
            row.owner.empty() ? SqlValue() : SqlValue(row.owner), isoNow()})
        .run();
}

// No separate access time is kept, so last_accessed_at repeats the update time, as lastModified
// does. An empty owner is shown as null, and the size appears under two keys.
QJsonObject objectJson(const std::string& bucket, const ObjectRow& row, const std::string& shownName)
{
    return {{QLatin1String("name"), q(shownName)}, {QLatin1String("bucket_id"), q(bucket)},
        {QLatin1String("id"), q(row.id)},
        {QLatin1String("owner"), row.owner.empty() ? QJsonValue() : QJsonValue(q(row.owner))},
        {QLatin1String("updated_at"), q(row.updatedAt)}, {QLatin1String("created_at"), q(row.createdAt)},
        {QLatin1String("last_accessed_at"), q(row.updatedAt)},
        {QLatin1String("metadata"),
            QJsonObject {{QLatin1String("eTag"), q(row.etag)}, {QLatin1String("size"), double(row.size)},
                {QLatin1String("mimetype"), q(row.contentType)}, {QLatin1String("cacheControl"), q(row.cacheControl)},
                {QLatin1String("lastModified"), q(row.updatedAt)}, {QLatin1String("contentLength"), double(row.size)},
                {QLatin1String("httpStatusCode"), 200}}}};
}

} // namespace quillora::backend
