/*
 * Works out the languages in use as a chain of providers, where a change in a watched one
 * recomputes those that depend on it. The interface chain starts at the preference store and at
 * the active school's id, and meets in uiLanguageProvider, from which the locale follows. The
 * document chain reads the same school setting from the same source but maps it with another
 * function, so one school can have different answers for the two. A school setting that is absent
 * or in error becomes a fallback value and does not reach the end of either chain as a failure.
 */
#include "core/localization/language_providers.h"

#include "core/localization/interface_language.h"
#include "core/localization/language_preference_store.h"
#include "core/localization/school_language_source.h"
#include "core/localization/user_language_controller.h"
#include "core/session/active_school.h"

namespace quillora::l10n {

using state::AsyncValue;
using state::Ref;

const state::Provider<std::shared_ptr<LanguagePreferenceStore>> languagePreferenceStoreProvider = state::provider(
    [](Ref&) -> std::shared_ptr<LanguagePreferenceStore> {
        return std::make_shared<InMemoryLanguagePreferenceStore>();
    },
    state::keepAlive);

const state::NotifierProvider<UserLanguageController> userLanguageProvider
    = state::notifier<UserLanguageController>(state::keepAlive);

const state::Provider<std::function<QLocale()>> deviceLocaleReaderProvider = state::provider(
    [](Ref&) -> std::function<QLocale()> { return [] { return QLocale::system(); }; }, state::keepAlive);

const state::Family<AsyncValue<std::optional<AppLanguage>>, QString> schoolLanguageProvider
    = state::family<QString>([](Ref& ref, const QString& schoolId) -> AsyncValue<std::optional<AppLanguage>> {
          const auto source = ref.watch(schoolLanguageSourceProvider);
          if (!source->isReady())
              return AsyncValue<std::optional<AppLanguage>>::data(std::nullopt);
          return ref.stream(source->watchDefaultLanguage(schoolId).map(schoolInterfaceLanguage));
      });

const state::Provider<std::optional<AppLanguage>> activeSchoolLanguageProvider = state::provider(
    [](Ref& ref) -> std::optional<AppLanguage> {
        const std::optional<QString> schoolId = ref.watch(session::activeSchoolIdProvider);
        if (!schoolId)
            return std::nullopt;
        const AsyncValue<std::optional<AppLanguage>> language = ref.watch(schoolLanguageProvider(*schoolId));
        // An error counts as no language even when a value is present too, so the resolution moves
        // past the school.
        if (language.hasError() || !language.hasValue())
            return std::nullopt;
        return language.value();
    },
    state::keepAlive);

const state::Provider<AppLanguage> uiLanguageProvider = state::provider(
    [](Ref& ref) {
        // The school's language is passed as a function, so it is watched only if
        // resolveUiLanguage asks for it. That has to happen before this computation returns,
        // because ref is captured by reference. The device's locale is read, not watched:
        // replacing the reader does not by itself recompute the language.
        return resolveUiLanguage(
            ref.watch(userLanguageProvider), [&ref] { return ref.watch(activeSchoolLanguageProvider); },
            ref.read(deviceLocaleReaderProvider)());
    },
    state::keepAlive);

const state::Provider<QLocale> uiLocaleProvider
    = state::provider([](Ref& ref) { return ref.watch(uiLanguageProvider).locale(); }, state::keepAlive);

const state::Family<AsyncValue<DocumentLanguage>, QString> schoolDocumentSettingProvider
    = state::family<QString>([](Ref& ref, const QString& schoolId) -> AsyncValue<DocumentLanguage> {
          const auto source = ref.watch(schoolLanguageSourceProvider);
          if (!source->isReady())
              return AsyncValue<DocumentLanguage>::data(DocumentLanguage::en);
          return ref.stream(source->watchDefaultLanguage(schoolId).map(schoolDocumentLanguage));
      });

// Unwraps the setting above, so watchers get a plain language and need not handle loading or
// errors.
const state::Family<DocumentLanguage, QString> schoolDocumentLanguageProvider
    = state::family<QString>([](Ref& ref, const QString& schoolId) {
          const AsyncValue<DocumentLanguage> setting = ref.watch(schoolDocumentSettingProvider(schoolId));
          return setting.hasValue() && !setting.hasError() ? setting.value() : DocumentLanguage(DocumentLanguage::en);
      });

} // namespace quillora::l10n
