#include "app/localization/school_language_source.h"

#include "app/localization/interface_language.h"

namespace quillora::l10n {

namespace {

// The local database before it has opened.
class UnopenedSchoolLanguageSource final : public SchoolLanguageSource {
public:
    bool isReady() const override { return false; }
    state::Stream<QVariant> watchDefaultLanguage(QString) const override
    {
        return state::Stream<QVariant>::create([](auto onValue, auto) {
            onValue(QVariant());
            return [] {};
        });
    }
    QCoro::Task<QVariant> readDefaultLanguage(QString) const override { co_return QVariant(); }
};

} // namespace

const state::Provider<std::shared_ptr<const SchoolLanguageSource>> schoolLanguageSourceProvider = state::provider(
    [](state::Ref&) -> std::shared_ptr<const SchoolLanguageSource> {
        return std::make_shared<const UnopenedSchoolLanguageSource>();
    },
    state::keepAlive);

const state::Provider<std::optional<QString>> activeSchoolIdProvider
    = state::provider([](state::Ref&) { return std::optional<QString>(); }, state::keepAlive);

QCoro::Task<DocumentLanguage> readSchoolDocumentLanguage(
    std::shared_ptr<const SchoolLanguageSource> source, QString schoolId)
{
    if (!source->isReady())
        co_return DocumentLanguage::en;
    co_return schoolDocumentLanguage(co_await source->readDefaultLanguage(std::move(schoolId)));
}

} // namespace quillora::l10n
