#include "core/localization/user_language_controller.h"

#include "core/localization/language_preference_store.h"
#include "core/localization/language_providers.h"

namespace quillora::l10n {

std::optional<AppLanguage> UserLanguageController::build(state::Ref& ref)
{
    return ref.watch(languagePreferenceStoreProvider)->read();
}

QCoro::Task<> UserLanguageController::set(std::optional<AppLanguage> language)
{
    setState(language);
    // Nothing of this object is used after the write: it may be gone by then.
    const std::shared_ptr<LanguagePreferenceStore> store = ref().read(languagePreferenceStoreProvider);
    co_await store->write(language);
}

} // namespace quillora::l10n
