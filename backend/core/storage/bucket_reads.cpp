// The buckets, read: they are fixed by the server, so they are listed to every caller and changed by nobody.
#include "http/http_util.h"
#include "settings.h"
#include "storage/storage_error.h"
#include "storage/storage_service.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace quillora::backend {

namespace {

// When the bucket's folder was last changed, as the bucket's time stamps.
QString folderTime(const std::filesystem::path& folder)
{
    // The error_code overload reports a missing or unreadable folder without throwing, so the
    // listing still answers; such a bucket then shows the current time, which differs from one
    // request to the next.
    std::error_code error;
    const auto written = std::filesystem::last_write_time(folder, error);
    if (error)
        return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    // The file clock may count from another epoch than the Unix one, so the time goes through the
    // system clock before it is cut to whole milliseconds for Qt.
    const auto system = std::chrono::file_clock::to_sys(written);
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(system.time_since_epoch()).count(), Qt::UTC)
        .toString(Qt::ISODateWithMs);
}

} // namespace

QJsonObject StorageService::bucketJson(const std::string& name) const
{
    const QString id = QString::fromStdString(name);
    const QString time = folderTime(m_root / name);
    // One folder time serves as both creation and update time. The size limit is the server-wide
    // storageMaxBytes, sent as a double because JSON numbers are doubles here: the default
    // 52428800 is exact, as is every integer up to 2^53.
    return {{QLatin1String("id"), id}, {QLatin1String("name"), id}, {QLatin1String("owner"), QLatin1String("")},
        {QLatin1String("public"), false}, {QLatin1String("type"), QLatin1String("STANDARD")},
        {QLatin1String("file_size_limit"), double(m_settings.storageMaxBytes)},
        {QLatin1String("allowed_mime_types"), QJsonValue()}, {QLatin1String("created_at"), time},
        {QLatin1String("updated_at"), time}};
}

void StorageService::listBuckets(const httplib::Request& request, httplib::Response& response)
{
    requireCaller(request);
    QJsonArray answer;
    for (const auto& name : buckets())
        answer.append(bucketJson(name));
    sendJson(response, 200, QJsonDocument(answer).toJson(QJsonDocument::Compact).toStdString());
}

void StorageService::getBucket(const httplib::Request& request, httplib::Response& response)
{
    requireCaller(request);
    const std::string name = request.matches[1];
    // The name from the address must match a known bucket before bucketJson joins it to m_root, so
    // no caller-chosen text reaches the file system. Both buckets() calls must yield the same
    // container for the iterators to be comparable.
    if (std::find(buckets().begin(), buckets().end(), name) == buckets().end())
        throw storage_error::noSuchBucket();
    sendJson(response, 200, bucketJson(name));
}

void StorageService::refuseBucketChange(const httplib::Request& request, httplib::Response&)
{
    // Runs before the refusal, so an error thrown here is answered in place of the denial.
    requireCaller(request);
    throw storage_error::denied();
}

} // namespace quillora::backend
