#pragma once

#include "core/localization/app_language.h"
#include "core/localization/document_language.h"

#include <QLocale>
#include <QVariant>

#include <functional>
#include <optional>

namespace quillora::l10n {

// The statement that reads a school's language setting; its one parameter is the school id.
inline constexpr char16_t kSchoolLanguageQuery[] = u"SELECT default_language FROM school WHERE id = ?";

// The language of a device's locale when it is English or French, otherwise none.
[[nodiscard]] std::optional<AppLanguage> deviceLanguage(const QLocale& deviceLocale);

// The interface language: the user's choice, else the active school's language (asked for only when the user
// has made no choice), else the device's language, else English.
[[nodiscard]] AppLanguage resolveUiLanguage(std::optional<AppLanguage> userChoice,
    const std::function<std::optional<AppLanguage>()>& activeSchoolLanguage, const QLocale& deviceLocale);

// A school's interface language from the `default_language` of its row (an invalid value when there is no
// row): none for no row, NULL or a setting that is not one language, such as "bilingual".
[[nodiscard]] std::optional<AppLanguage> schoolInterfaceLanguage(const QVariant& defaultLanguage);

// A school's document language from the `default_language` of its row: English for no row or NULL.
[[nodiscard]] DocumentLanguage schoolDocumentLanguage(const QVariant& defaultLanguage);

} // namespace quillora::l10n
