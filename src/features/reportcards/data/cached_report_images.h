#pragma once

#include "features/reportcards/data/report_image_source.h"

#include <memory>

namespace quillora::media {
class MediaCache;
}
namespace quillora::session {
class BackendClient;
}

namespace quillora::reportcards {

class ReportReads;

// The pictures of report cards through the media cache, so that a picture fetched once is read from its file:
// the badge ("school-documents", the school's `badge_path`), pupils' photos ("student-photos", the thumbnail
// path else the photo path, thumb size) and signers' pictures ("signatures"). Signer profiles are read from the
// backend's `signature_profile` table. Nothing fails: whatever cannot be had is none.
class CachedReportImages final : public ReportImageSource {
public:
    // Without a client there are no signer profiles; without reads the local database is read.
    CachedReportImages(std::shared_ptr<media::MediaCache> cache, std::shared_ptr<session::BackendClient> client,
        const ReportReads* reads = nullptr);

    QCoro::Task<std::optional<QByteArray>> schoolBadge(QString schoolId) const override;
    QCoro::Task<std::optional<QByteArray>> studentPhoto(
        std::optional<QString> photoPath, std::optional<QString> thumbPath, QString schoolId) const override;
    QCoro::Task<std::optional<SignerProfile>> signatureProfile(QString personId, QString schoolId) const override;

private:
    std::shared_ptr<media::MediaCache> m_cache;
    std::shared_ptr<session::BackendClient> m_client;
    const ReportReads* m_reads;
};

} // namespace quillora::reportcards
