#include "features/reportcards/data/cached_report_images.h"

#include "core/session/backend_client.h"
#include "core/session/table_query.h"
#include "data/media/media_cache.h"
#include "features/reportcards/data/report_reads.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace quillora::reportcards {

namespace {

std::optional<QString> nonEmpty(const QVariant& value)
{
    if (value.isNull() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

} // namespace

CachedReportImages::CachedReportImages(
    std::shared_ptr<media::MediaCache> cache, std::shared_ptr<session::BackendClient> client, const ReportReads* reads)
    : m_cache(std::move(cache))
    , m_client(std::move(client))
    , m_reads(reads)
{
}

QCoro::Task<std::optional<QByteArray>> CachedReportImages::schoolBadge(QString schoolId) const
{
    try {
        const ReportReads& reads = m_reads ? *m_reads : localReportReads();
        auto rowTask = reads.getAll(u"SELECT badge_path FROM school WHERE id = ?"_s, {schoolId});
        const local::ResultSet rows = co_await rowTask;
        const std::optional<QString> path = rows.isEmpty() ? std::nullopt : nonEmpty(rows.first()[u"badge_path"]);
        if (!path || !m_cache)
            co_return std::nullopt;
        auto bytesTask = m_cache->get({u"school-documents"_s, *path, schoolId, media::MediaKind::full});
        co_return co_await bytesTask;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QByteArray>> CachedReportImages::studentPhoto(
    std::optional<QString> photoPath, std::optional<QString> thumbPath, QString schoolId) const
{
    const std::optional<QString> path = thumbPath && !thumbPath->isEmpty() ? thumbPath : photoPath;
    if (!path || path->isEmpty() || !m_cache)
        co_return std::nullopt;
    auto bytesTask = m_cache->get({u"student-photos"_s, *path, schoolId, media::MediaKind::thumb});
    co_return co_await bytesTask;
}

QCoro::Task<std::optional<SignerProfile>> CachedReportImages::signatureProfile(QString personId, QString schoolId) const
{
    if (!m_client)
        co_return std::nullopt;
    std::optional<QJsonObject> row;
    try {
        session::TableQuery query = m_client->from(u"signature_profile"_s);
        query.select(u"full_name,title,signature_path,stamp_path"_s)
            .eq(u"school_id"_s, schoolId)
            .eq(u"person_id"_s, personId)
            .limit(1);
        auto rowTask = query.maybeSingle();
        row = co_await rowTask;
    } catch (...) {
        co_return std::nullopt;
    }
    if (!row)
        co_return std::nullopt;
    const auto picture = [&](const QString& column) -> QCoro::Task<std::optional<QByteArray>> {
        const QString path = (*row)[column].toString();
        if (path.isEmpty() || !m_cache)
            co_return std::nullopt;
        auto bytesTask = m_cache->get({u"signatures"_s, path, schoolId, media::MediaKind::full});
        co_return co_await bytesTask;
    };
    SignerProfile profile;
    profile.fullName = (*row)[u"full_name"].toString();
    if ((*row)[u"title"].isString())
        profile.title = (*row)[u"title"].toString();
    auto signatureTask = picture(u"signature_path"_s);
    profile.signature = co_await signatureTask;
    auto stampTask = picture(u"stamp_path"_s);
    profile.stamp = co_await stampTask;
    co_return profile;
}

} // namespace quillora::reportcards
