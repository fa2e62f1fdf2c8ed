#pragma once

#include "core/localization/document_language.h"
#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "core/state/stream.h"
#include "features/school/domain/school_identity.h"
#include "features/school/domain/school_view.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonValue>

#include <memory>
#include <optional>

namespace quillora::local {
class DatabaseHandle;
class ReadyFlag;
} // namespace quillora::local

namespace quillora::session {
class BackendClient;
}

namespace quillora::school {

// The school's row: read live from the local database, written on the backend (the local row changes when
// the sync brings the written row back). Writes need a connection; nothing is queued or retried.
class SchoolRepository {
public:
    // Reads go to `database` once `ready` is set; writes to `client`.
    SchoolRepository(std::shared_ptr<session::BackendClient> client, const local::DatabaseHandle& database,
        const local::ReadyFlag& ready);
    // The device's local database (powerSyncDb) and `client`.
    explicit SchoolRepository(std::shared_ptr<session::BackendClient> client);

    // The school of `schoolId` now and after every change of the `school` table; none when there is no such
    // row. While the local database is not open, none once.
    [[nodiscard]] state::Stream<std::optional<SchoolView>> watchSchool(QString schoolId) const;

    // Sets the school's `default_language` on the backend; fails with the backend's exception.
    QCoro::Task<> setDefaultLanguage(l10n::DocumentLanguage language, QString schoolId) const;
    // Sets the school's `fee_payment_mode` on the backend; fails with the backend's exception.
    QCoro::Task<> setFeePaymentMode(FeePaymentMode mode, QString schoolId) const;
    // Stores a branding picture (kind "badge" or "banner") in the school-documents bucket at a new path and points
    // the school's `badge_path` or `banner_path` at it on the backend; answers the path. Refuses a picture over
    // 4 MiB (BrandingTooLarge) and a name without an image extension (BrandingNotAnImage) before sending anything;
    // when the row cannot be written the uploaded object stays in the bucket, pointed at by nothing.
    QCoro::Task<QString> uploadBranding(QByteArray bytes, QString fileName, QString schoolId, QString kind) const;
    // Sets the school's `badge_path` or `banner_path` to NULL on the backend; the stored object stays.
    QCoro::Task<> clearBranding(QString schoolId, QString kind) const;
    // The bytes of a branding picture in the school-documents bucket; fails with the storage's exception.
    QCoro::Task<QByteArray> brandingBytes(QString path) const;

    // Writes the school's identity details (kycColumns) on the backend; fails with the backend's exception.
    QCoro::Task<> saveKyc(KycDetails details) const;
    // Sets the school "pending" since now, then records one "submitted" event by `actorPersonId`: two requests,
    // each awaited; fails with the first failure.
    QCoro::Task<> submitForVerification(std::optional<QString> actorPersonId, QString schoolId) const;
    // Stores a verification document at a new path (documentPath) in the school-documents bucket, then inserts its
    // `school_document` row (status "uploaded"); fails with the first failure (a stored object may stay unlisted).
    QCoro::Task<> uploadDocument(QByteArray bytes, QString category, QString docType, QString fileName,
        std::optional<QString> uploadedBy, QString schoolId) const;
    // A download address of a verification document, valid for 600 seconds.
    QCoro::Task<QString> signedDocumentUrl(QString path) const;
    // The school's verification documents, oldest first, now and after every change; once empty while the local
    // database is not open.
    [[nodiscard]] state::Stream<QList<SchoolDocView>> watchDocuments(QString schoolId) const;

    // Whether the school takes part in organisation programmes: the backend's `accepts_org_programs`, yes only
    // when a row came back holding exactly true; fails with the backend's exception.
    QCoro::Task<bool> acceptsOrgPrograms(QString schoolId) const;
    // Sets the school's `accepts_org_programs` on the backend; fails with the backend's exception.
    QCoro::Task<> setAcceptsOrgPrograms(bool accepts, QString schoolId) const;

    // The signed-in user's `person` id from the backend; none when nobody is signed in (without asking) or
    // when there is no row.
    QCoro::Task<std::optional<QString>> currentPersonId() const;

private:
    QCoro::Task<> updateSchool(QString column, QJsonValue value, QString schoolId) const;
    session::BackendClient& client() const;

    std::shared_ptr<session::BackendClient> m_client;
    const local::DatabaseHandle& m_database;
    const local::ReadyFlag& m_ready;
};

// The statement the school's live value runs.
inline constexpr char16_t kSchoolQuery[] = u"SELECT * FROM school WHERE id = ?";
inline constexpr char16_t kSchoolDocumentsQuery[]
    = u"SELECT id, category, doc_type, original_name, status FROM school_document WHERE school_id = ? "
      u"ORDER BY created_at";

// The one repository (kept), on the application's backend client.
extern const state::Provider<std::shared_ptr<const SchoolRepository>> schoolRepositoryProvider;

// A school's record as it changes (by school id; disposed when nobody watches): none when no row has the id,
// and once none while the local database is not open.
extern const state::Family<state::AsyncValue<std::optional<SchoolView>>, QString> schoolProvider;

// A school's verification documents as they change (by school id; disposed when nobody watches).
extern const state::Family<state::AsyncValue<QList<SchoolDocView>>, QString> schoolDocumentsProvider;

} // namespace quillora::school
