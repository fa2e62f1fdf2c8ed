#pragma once

// Where the language providers read a school's language setting.

#include "core/localization/document_language.h"
#include "core/state/provider.h"
#include "core/state/stream.h"

#include <QCoro/QCoroTask>

#include <QString>
#include <QVariant>

#include <functional>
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

// The source the language providers read (kept): the installed one, the device's local database in the
// application. Without one nothing is ever ready, so every school reads English.
extern const state::Provider<std::shared_ptr<const SchoolLanguageSource>> schoolLanguageSourceProvider;

// Installs where schools' settings are read from: the local store does as it is loaded, so these foundations do
// not build on it.
using SchoolLanguageSourceMaker = std::function<std::shared_ptr<const SchoolLanguageSource>()>;
void installSchoolLanguageSource(SchoolLanguageSourceMaker maker);

// One reading of a school's document language: English at once while the local database is not ready, and
// for a school without a row or without a setting.
[[nodiscard]] QCoro::Task<DocumentLanguage> readSchoolDocumentLanguage(
    std::shared_ptr<const SchoolLanguageSource> source, QString schoolId);

} // namespace quillora::l10n
