/*
 * Builds the storage service's refusals and writes them as JSON answers. The functions in
 * storage_error return ready-made errors for handlers to throw, and send turns a caught one into a
 * response.
 */
#include "storage/storage_error.h"

#include "http/http_util.h"

#include <QJsonObject>

namespace quillora::backend {

StorageError::StorageError(int status, std::string code, std::string error, const std::string& message)
    : std::runtime_error(message)
    , m_status(status)
    , m_code(std::move(code))
    , m_error(std::move(error))
{
}

void StorageError::send(httplib::Response& response) const
{
    // Drops headers a handler set before it failed, which would describe an answer that is no
    // longer sent.
    response.headers.clear();
    // A 404 goes out as HTTP 400 with "404" as text in the body; a 503 keeps its own status.
    sendJson(response, m_status >= 500 ? m_status : 400,
        QJsonObject {{QLatin1String("statusCode"), QString::number(m_status)},
            {QLatin1String("code"), QString::fromStdString(m_code)},
            {QLatin1String("error"), QString::fromStdString(m_error)},
            {QLatin1String("message"), QString::fromUtf8(what())}});
}

namespace storage_error {

StorageError notFound()
{
    return StorageError(404, "NoSuchKey", "not_found", "Object not found");
}

StorageError noSuchBucket()
{
    return StorageError(404, "NoSuchBucket", "Bucket not found", "Bucket not found");
}

StorageError denied()
{
    return StorageError(403, "AccessDenied", "Unauthorized", "new row violates row-level security policy");
}

StorageError duplicate()
{
    return StorageError(409, "Duplicate", "Duplicate", "The resource already exists");
}

} // namespace storage_error

} // namespace quillora::backend
