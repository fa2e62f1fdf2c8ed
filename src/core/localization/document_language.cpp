/*
 * Maps a school's document setting to its code, label, permitted choices and catalogue. The
 * bilingual case is handled here, while English and French take their names and locales from
 * AppLanguage.
 */
#include "core/localization/document_language.h"

#include "core/localization/app_language.h"
#include "l10n/catalogues.h"

using namespace Qt::StringLiterals;

namespace quillora::l10n {

DocumentLanguage DocumentLanguage::fromCode(QStringView code)
{
    const QString normalised = code.trimmed().toString().toLower();
    for (const Value value : values) {
        if (normalised == DocumentLanguage(value).code())
            return value;
    }
    // Reached when no code matches exactly. "fr-ca" names French and gives fr; "en-gb" and unknown
    // codes both give en, as an empty optional never equals fr.
    return AppLanguage::tryFromCode(normalised) == AppLanguage::fr ? fr : en;
}

QString DocumentLanguage::code() const
{
    switch (m_value) {
    case fr:
        return u"fr"_s;
    case bilingual:
        return u"bilingual"_s;
    case en:
        // Leaves the switch for the English return below, which also serves a value outside the
        // enumerators.
        break;
    }
    return u"en"_s;
}

QList<DocumentLanguage> DocumentLanguage::issuable() const
{
    if (m_value == bilingual)
        return {en, fr, bilingual};
    return {*this};
}

QString DocumentLanguage::label(const AppLocalizations& l10n) const
{
    switch (m_value) {
    case bilingual:
        return l10n.languageBilingual();
    case fr:
        return AppLanguage(AppLanguage::fr).ownName();
    case en:
        break;
    }
    return AppLanguage(AppLanguage::en).ownName();
}

QString DocumentLanguage::toString() const
{
    return u"DocumentLanguage."_s + code();
}

std::unique_ptr<AppLocalizations> l10nForDocument(DocumentLanguage language)
{
    // Must be settled first: AppLanguage has no bilingual value, and the choice below would turn
    // it into English.
    if (language == DocumentLanguage::bilingual)
        return std::make_unique<AppLocalizationsBilingual>();
    return lookupAppLocalizations(
        AppLanguage(language == DocumentLanguage::fr ? AppLanguage::fr : AppLanguage::en).locale());
}

} // namespace quillora::l10n
