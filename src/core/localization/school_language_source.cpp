/*
 * Gives the language providers their source of school settings without depending on the store
 * behind it. A maker installed beforehand builds the source when the provider is computed; with
 * none installed, a source that is never ready takes its place. The one-time reading works on
 * whichever source it is handed.
 */
#include "core/localization/school_language_source.h"

#include "core/localization/interface_language.h"

namespace quillora::l10n {

namespace {

// What is read while nothing is installed: never ready, no setting.
class NoSchoolLanguageSource final : public SchoolLanguageSource {
public:
    [[nodiscard]] bool isReady() const override { return false; }
    [[nodiscard]] state::Stream<QVariant> watchDefaultLanguage(QString) const override
    {
        return state::Stream<QVariant>::of(QVariant());
    }
    [[nodiscard]] QCoro::Task<QVariant> readDefaultLanguage(QString) const override { co_return QVariant(); }
};

// The static is created on the first call, so a maker can be installed while other globals are
// still being initialized.
SchoolLanguageSourceMaker& installedMaker()
{
    static SchoolLanguageSourceMaker maker;
    return maker;
}

} // namespace

const state::Provider<std::shared_ptr<const SchoolLanguageSource>> schoolLanguageSourceProvider = state::provider(
    [](state::Ref&) -> std::shared_ptr<const SchoolLanguageSource> {
        // Nothing is watched here, so a maker installed after this has run does not by itself
        // replace the kept source.
        if (const SchoolLanguageSourceMaker& make = installedMaker())
            return make();
        return std::make_shared<const NoSchoolLanguageSource>();
    },
    state::keepAlive);

void installSchoolLanguageSource(SchoolLanguageSourceMaker maker)
{
    installedMaker() = std::move(maker);
}

QCoro::Task<DocumentLanguage> readSchoolDocumentLanguage(
    std::shared_ptr<const SchoolLanguageSource> source, QString schoolId)
{
    if (!source->isReady())
        co_return DocumentLanguage::en;
    co_return schoolDocumentLanguage(co_await source->readDefaultLanguage(std::move(schoolId)));
}

} // namespace quillora::l10n
