/*
 * Finds where a report card's pictures are stored and fetches their bytes through the media cache.
 * The badge path comes from the `school` row, the photo paths from the caller, and the signature
 * and stamp paths from the signer's profile, which has to be loaded first. Each kind of picture
 * has its own bucket, and the school's id goes with each request.
 */
#include "features/reportcards/data/cached_report_images.h"

#include "core/session/backend_client.h"
#include "data/media/media_cache.h"
#include "features/reportcards/data/report_reads.h"
#include "features/reportcards/data/signature_profile_repository.h"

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
        // A missing school row, a null path and an empty path all end as no badge.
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
    // An empty thumbnail path counts as missing, so the photo's own path is tried next.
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
    std::optional<SignatureProfile> stored;
    try {
        const SignatureProfileRepository profiles(m_client);
        // `schoolId` is copied, not moved, because the picture requests below still need it.
        auto reading = profiles.load(std::move(personId), schoolId);
        stored = co_await reading;
    } catch (...) {
        co_return std::nullopt;
    }
    if (!stored)
        co_return std::nullopt;
    // Holds references to this frame's variables and to the path inside `stored`, so each task it
    // returns must be awaited before this function ends.
    const auto picture = [&](const std::optional<QString>& path) -> QCoro::Task<std::optional<QByteArray>> {
        if (!path || !m_cache)
            co_return std::nullopt;
        auto bytesTask = m_cache->get({u"signatures"_s, *path, schoolId, media::MediaKind::full});
        co_return co_await bytesTask;
    };
    SignerProfile profile;
    profile.fullName = stored->fullName;
    profile.title = stored->title;
    // The stamp is asked for once the signature is there. A picture without a path stays none,
    // while the name and title are still returned.
    auto signatureTask = picture(stored->signaturePath);
    profile.signature = co_await signatureTask;
    auto stampTask = picture(stored->stampPath);
    profile.stamp = co_await stampTask;
    co_return profile;
}

} // namespace quillora::reportcards
