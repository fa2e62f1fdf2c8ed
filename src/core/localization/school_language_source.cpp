#include "core/localization/school_language_source.h"

#include "core/localization/interface_language.h"
#include "data/local/local_school_language_source.h"
#include "features/auth/presentation/auth_providers.h"

namespace quillora::l10n {

const state::Provider<std::shared_ptr<const SchoolLanguageSource>> schoolLanguageSourceProvider
    = state::provider([](state::Ref&) { return deviceSchoolLanguageSource(); }, state::keepAlive);

const state::Provider<std::optional<QString>> activeSchoolIdProvider = state::provider(
    [](state::Ref& ref) {
        try {
            return auth::activeSchoolIdOf(ref.watch(auth::authControllerProvider));
        } catch (...) {
            return std::optional<QString>(); // no backend client in this scope: nobody is signed in
        }
    },
    state::keepAlive);

QCoro::Task<DocumentLanguage> readSchoolDocumentLanguage(
    std::shared_ptr<const SchoolLanguageSource> source, QString schoolId)
{
    if (!source->isReady())
        co_return DocumentLanguage::en;
    co_return schoolDocumentLanguage(co_await source->readDefaultLanguage(std::move(schoolId)));
}

} // namespace quillora::l10n
