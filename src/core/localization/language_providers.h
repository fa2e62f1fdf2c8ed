#pragma once

// The providers that resolve the interface and document languages.

#include "core/localization/app_language.h"
#include "core/localization/document_language.h"
#include "core/state/async_value.h"
#include "core/state/notifier.h"
#include "core/state/provider.h"

#include <QLocale>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quillora::l10n {

class LanguagePreferenceStore;
class UserLanguageController;

// The store of the user's choice (kept): an in-memory one unless the entry point overrides it with the store
// it opened.
extern const state::Provider<std::shared_ptr<LanguagePreferenceStore>> languagePreferenceStoreProvider;

// The user's choice, none for automatic (kept); `userLanguageProvider.notifier(scope).set(language)` changes it.
extern const state::NotifierProvider<UserLanguageController> userLanguageProvider;

// How the device's locale is read: QLocale::system(), asked at every computation of the interface language.
extern const state::Provider<std::function<QLocale()>> deviceLocaleReaderProvider;

// A school's interface language as its setting changes (by school id): none while the local database is not
// ready, for a school without a row, and for a setting that is not one language ("bilingual").
extern const state::Family<state::AsyncValue<std::optional<AppLanguage>>, QString> schoolLanguageProvider;

// The active school's interface language (kept): none without an active school, and while its setting has not
// arrived or cannot be read.
extern const state::Provider<std::optional<AppLanguage>> activeSchoolLanguageProvider;

// The interface language (kept): the user's choice, else the active school's, else the device's, else English.
extern const state::Provider<AppLanguage> uiLanguageProvider;

// The locale of the interface language (kept), for the root app.
extern const state::Provider<QLocale> uiLocaleProvider;

// A school's document language as its setting changes (by school id): English while the local database is not
// ready and for a school without a row.
extern const state::Family<state::AsyncValue<DocumentLanguage>, QString> schoolDocumentSettingProvider;

// A school's document language (by school id): English until its setting arrives or while it cannot be read.
extern const state::Family<DocumentLanguage, QString> schoolDocumentLanguageProvider;

} // namespace quillora::l10n
