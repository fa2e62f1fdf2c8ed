#pragma once

#include "core/localization/school_language_source.h"

namespace quillora::local {
class DatabaseHandle;
class ReadyFlag;
} // namespace quillora::local

namespace quillora::l10n {

// Schools' language settings read from the local database: the `default_language` of the school's row,
// through kSchoolLanguageQuery.
class LocalSchoolLanguageSource final : public SchoolLanguageSource {
public:
    // The database behind `database`, queried only once `ready` is set.
    LocalSchoolLanguageSource(const local::DatabaseHandle& database, const local::ReadyFlag& ready);

    [[nodiscard]] bool isReady() const override;
    [[nodiscard]] state::Stream<QVariant> watchDefaultLanguage(QString schoolId) const override;
    [[nodiscard]] QCoro::Task<QVariant> readDefaultLanguage(QString schoolId) const override;

private:
    const local::DatabaseHandle& m_database;
    const local::ReadyFlag& m_ready;
};

// The source over the device's local database (powerSyncDb, powerSyncReady).
[[nodiscard]] std::shared_ptr<const SchoolLanguageSource> deviceSchoolLanguageSource();

// One reading of a school's document language from the device's local database.
[[nodiscard]] QCoro::Task<DocumentLanguage> readSchoolDocumentLanguage(QString schoolId);

} // namespace quillora::l10n
