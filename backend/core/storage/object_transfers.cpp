// Moving and copying objects, and the information of one object.
#include "crypto/encoding.h"
#include "crypto/jwt.h"
#include "db/database.h"
#include "http/http_util.h"
#include "policy/policy.h"
#include "settings.h"
#include "storage/object_rows.h"
#include "storage/storage_error.h"
#include "storage/storage_request.h"
#include "storage/storage_service.h"

#include <filesystem>

namespace quillora::backend {

namespace {

QString q(const std::string& value)
{
    return QString::fromStdString(value);
}

// A missing member or one that is not a string gives an empty string, so the checks on the result
// must deal with emptiness.
std::string textMember(const QJsonObject& body, const char* name)
{
    return body.value(QLatin1String(name)).toString().toStdString();
}

} // namespace

// Shared body of move and copy: it reads both ends from the JSON body, then checks rights, changes
// the row and touches the files inside one database write. Any exception leaves through the catch
// below, which clears the temporary file and passes the error on.
QJsonObject StorageService::transfer(const httplib::Request& request, Transfer kind)
{
    const Caller caller = requireCaller(request);
    const QJsonObject body = storageJsonBody(request, m_settings.jsonMaxBytes);
    const std::string sourceBucket = textMember(body, "bucketId");
    // Without a destination bucket the object stays in its own bucket, so a plain rename needs
    // only the two keys.
    const std::string destinationBucket = body.value(QLatin1String("destinationBucket")).toString().isEmpty()
        ? sourceBucket
        : textMember(body, "destinationBucket");
    const Target from = checkedTarget(sourceBucket, textMember(body, "sourceKey"));
    const Target to = checkedTarget(destinationBucket, textMember(body, "destinationKey"));
    // A move never replaces an object; a copy does when asked to.
    const bool upsert = kind == Transfer::copy && request.get_header_value("x-upsert") == "true";
    const std::filesystem::path source = fileOf(from.bucket, from.path);
    const std::filesystem::path destination = fileOf(to.bucket, to.path);
    // Placed in the destination's own folder so that the final rename stays on one file system,
    // and named with a fresh UUID so that two copies to the same place do not share a file.
    const std::filesystem::path temporary = destination.parent_path() / (".copy-" + randomUuid());
    try {
        return m_database.write([&](Connection& connection) -> QJsonObject {
            const AccessContext context = m_policy.context(connection, caller);
            const auto row = findObject(connection, from.bucket, from.path);
            // A missing object and one the caller may not read get the same answer, so the reply
            // does not reveal that a hidden object exists.
            if (!row || !m_policy.storageAllowed(connection, context, from.bucket, from.path, readAccess))
                throw storage_error::notFound();
            // A move takes the object away from its old place, so it needs the right to delete
            // there as well as to read.
            if (kind == Transfer::move
                && !m_policy.storageAllowed(connection, context, from.bucket, from.path, deleteAccess))
                throw storage_error::denied();
            // Checked before the destination is looked up, so a caller without write rights learns
            // nothing about whether an object is already there.
            if (!m_policy.storageAllowed(connection, context, to.bucket, to.path, insertAccess | updateAccess))
                throw storage_error::denied();
            const auto existing = findObject(connection, to.bucket, to.path);
            // For a move upsert is false, so an existing destination is refused, including the
            // object's own place when both keys are the same.
            if (existing && !upsert)
                throw storage_error::duplicate();
            const std::string now = isoNow();
            std::filesystem::create_directories(destination.parent_path());
            if (kind == Transfer::move) {
                // Only the place and the update time change; the object keeps its id, owner and
                // creation time. The row is changed before the file, so a failed rename throws out
                // of the write callback instead of reaching its normal return.
                connection.prepare("UPDATE storage_object SET bucket = ?2, name = ?3, updated_at = ?4 WHERE id = ?1")
                    .bindAll({row->id, to.bucket, to.path, now})
                    .run();
                std::filesystem::rename(source, destination);
                return {{QLatin1String("message"), QLatin1String("Successfully moved")}};
            }
            ObjectRow copy = *row;
            // saveObject keeps the id of a row it replaces, so the existing id is taken here; with
            // a new one the answer would name an id that is not in the table.
            copy.id = existing ? existing->id : randomUuid();
            copy.name = to.path;
            copy.owner = caller.uid;
            saveObject(connection, to.bucket, copy);
            // The bytes go to the temporary file first and the rename puts them in place whole, so
            // a reader of the destination does not meet a half-written file.
            std::filesystem::copy_file(source, temporary);
            std::filesystem::rename(temporary, destination);
            return {{QLatin1String("Id"), q(copy.id)}, {QLatin1String("Key"), q(to.bucket + "/" + to.path)}};
        });
    } catch (...) {
        // The error_code form does not throw, so the original exception is the one passed on.
        // After a move, or a failure before the copying, there is no such file and the removal
        // does nothing.
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw;
    }
}

void StorageService::move(const httplib::Request& request, httplib::Response& response)
{
    sendJson(response, 200, transfer(request, Transfer::move));
}

void StorageService::copy(const httplib::Request& request, httplib::Response& response)
{
    sendJson(response, 200, transfer(request, Transfer::copy));
}

void StorageService::info(const httplib::Request& request, httplib::Response& response)
{
    const Caller caller = requireCaller(request);
    const Target where = target(request);
    const auto row = m_database.read([&](Connection& connection) -> std::optional<ObjectRow> {
        const AccessContext context = m_policy.context(connection, caller);
        // A refused read returns no row, so it ends in the same not-found answer as an object that
        // does not exist.
        if (!m_policy.storageAllowed(connection, context, where.bucket, where.path, readAccess))
            return std::nullopt;
        return findObject(connection, where.bucket, where.path);
    });
    if (!row)
        throw storage_error::notFound();
    // The etag also serves as the version, so it is sent under both keys; the name is the path
    // asked for, without the bucket.
    sendJson(response, 200,
        QJsonObject {{QLatin1String("id"), q(row->id)}, {QLatin1String("name"), q(where.path)},
            {QLatin1String("version"), q(row->etag)}, {QLatin1String("bucket_id"), q(where.bucket)},
            {QLatin1String("size"), double(row->size)}, {QLatin1String("content_type"), q(row->contentType)},
            {QLatin1String("cache_control"), q(row->cacheControl)}, {QLatin1String("etag"), q(row->etag)},
            {QLatin1String("metadata"), QJsonObject()}, {QLatin1String("last_modified"), q(row->updatedAt)},
            {QLatin1String("created_at"), q(row->createdAt)}});
}

} // namespace quillora::backend
