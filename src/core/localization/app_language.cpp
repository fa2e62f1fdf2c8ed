/*
 * Recognises the interface language in a code or locale and supplies its code, names and QLocale.
 * Lookups from a locale or a code end in tryFromCode, which compares the input with code() of each
 * value; fromCode adds the English fallback.
 */
#include "core/localization/app_language.h"

#include "l10n/catalogues.h"

using namespace Qt::StringLiterals;

namespace quillora::l10n {

namespace {

bool namesLanguage(const QString& normalised, QStringView code)
{
    if (!normalised.startsWith(code))
        return false;
    // Needed before the at() below, which would read past the end of a bare "fr".
    if (normalised.size() == code.size())
        return true;
    // For "fr_cm" this is "_", which passes; for "french" it is "e", which does not.
    const QChar next = normalised.at(code.size());
    return next == u'_' || next == u'-';
}

} // namespace

std::optional<AppLanguage> AppLanguage::tryFromCode(QStringView code)
{
    const QString normalised = code.trimmed().toString().toLower();
    if (normalised.isEmpty())
        return std::nullopt;
    for (const Value value : values) {
        const AppLanguage language(value);
        if (namesLanguage(normalised, language.code()))
            return language;
    }
    return std::nullopt;
}

AppLanguage AppLanguage::fromCode(QStringView code)
{
    return tryFromCode(code).value_or(en);
}

AppLanguage AppLanguage::fromLocale(const QLocale& locale)
{
    return fromCode(localeLanguageCode(locale));
}

QString AppLanguage::code() const
{
    // Anything but fr counts as English here and in the methods below, so a further language needs
    // its own case in each.
    return m_value == fr ? u"fr"_s : u"en"_s;
}

QString AppLanguage::ownName() const
{
    return m_value == fr ? u"Français"_s : u"English"_s;
}

QString AppLanguage::englishName() const
{
    return m_value == fr ? u"French"_s : u"English"_s;
}

QLocale AppLanguage::locale() const
{
    return QLocale(m_value == fr ? QLocale::French : QLocale::English);
}

QString AppLanguage::toString() const
{
    return u"AppLanguage."_s + code();
}

} // namespace quillora::l10n
