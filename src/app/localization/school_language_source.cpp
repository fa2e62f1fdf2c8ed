/*
 * Provides the source of a school's document language and reads the language through it, with
 * English as the answer while the source is not ready.
 */
#include "app/localization/school_language_source.h"

#include "app/localization/interface_language.h"
#include "app/localization/local_school_language_source.h"

namespace quillora::l10n {

const state::Provider<std::shared_ptr<const SchoolLanguageSource>> schoolLanguageSourceProvider
    = state::provider([](state::Ref&) { return deviceSchoolLanguageSource(); }, state::keepAlive);

const state::Provider<std::optional<QString>> activeSchoolIdProvider
    = state::provider([](state::Ref&) { return std::optional<QString>(); }, state::keepAlive);

// The source and the id are taken by value: the coroutine may be suspended in the read after the
// caller's own variables are gone.
QCoro::Task<DocumentLanguage> readSchoolDocumentLanguage(
    std::shared_ptr<const SchoolLanguageSource> source, QString schoolId)
{
    if (!source->isReady())
        co_return DocumentLanguage::en;
    co_return schoolDocumentLanguage(co_await source->readDefaultLanguage(std::move(schoolId)));
}

} // namespace quillora::l10n
