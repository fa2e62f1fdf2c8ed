#pragma once

// Where the language providers meet the local store and the sign-in state.

#include "core/localization/document_language.h"
#include "core/state/provider.h"
#include "core/state/stream.h"

#include <QCoro/QCoroTask>

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace quillora::l10n {

// The `default_language` setting of schools in the local database (kSchoolLanguageQuery). A value is the
// column's value, a null QVariant for NULL, and an invalid QVariant when the school has no row.
class SchoolLanguageSource {
public:
    virtual ~SchoolLanguageSource() = default;

    // Whether the local database has finished opening; until then nothing is queried.
    [[nodiscard]] virtual bool isReady() const = 0;
    // The setting now and after every change of the table.
    [[nodiscard]] virtual state::Stream<QVariant> watchDefaultLanguage(QString schoolId) const = 0;
    // The setting once.
    [[nodiscard]] virtual QCoro::Task<QVariant> readDefaultLanguage(QString schoolId) const = 0;
};

// The source the language providers read (kept): the device's local database.
extern const state::Provider<std::shared_ptr<const SchoolLanguageSource>> schoolLanguageSourceProvider;

// The active school of the signed-in user: the school of the sign-in state's active membership, none when signed
// out or without a membership (kept).
extern const state::Provider<std::optional<QString>> activeSchoolIdProvider;

// One reading of a school's document language: English at once while the local database is not ready, and
// for a school without a row or without a setting.
[[nodiscard]] QCoro::Task<DocumentLanguage> readSchoolDocumentLanguage(
    std::shared_ptr<const SchoolLanguageSource> source, QString schoolId);

} // namespace quillora::l10n
