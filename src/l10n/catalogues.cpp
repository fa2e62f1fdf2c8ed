/*
 * Chooses a catalogue by language and lets each catalogue produce a message in its own way. A
 * plain message is read by its key through text(). A message with values reaches render() as one
 * Rendering that can give either language, and the class of the catalogue decides whether the
 * English, the French or the joined form is taken. The delegate's load() passes through
 * lookupAppLocalizations(), which compares the language code alone and hands the caller an object
 * to own.
 */
#include "l10n/catalogues.h"

#include "l10n/message_rendering.h"
#include "l10n/message_table.h"

using namespace Qt::StringLiterals;

namespace quillora::l10n {

namespace {

std::string unsupportedLocaleMessage(const QLocale& locale)
{
    // The full tag goes into the text although the lookup tests only the language: a Swiss German
    // locale is reported as "de-CH", not "de".
    return (u"AppLocalizations.delegate failed to load unsupported locale \"%1\". Please report this problem "
            u"together with the configuration of the localisation generator."_s)
        .arg(locale.bcp47Name())
        .toStdString();
}

} // namespace

QString AppLocalizationsEn::localeName() const
{
    return u"en"_s;
}

QString AppLocalizationsEn::text(MessageKey key) const
{
    return detail::englishText(key);
}

QString AppLocalizationsEn::render(const detail::Rendering& rendering) const
{
    return rendering.english();
}

QString AppLocalizationsFr::localeName() const
{
    return u"fr"_s;
}

QString AppLocalizationsFr::text(MessageKey key) const
{
    return detail::frenchText(key);
}

QString AppLocalizationsFr::render(const detail::Rendering& rendering) const
{
    return rendering.french();
}

QString AppLocalizationsBilingual::localeName() const
{
    // Same name as the English catalogue, so localeName() cannot tell the two apart.
    return u"en"_s;
}

QString AppLocalizationsBilingual::text(MessageKey key) const
{
    return joinBilingual(m_english.text(key), m_french.text(key));
}

QString AppLocalizationsBilingual::render(const detail::Rendering& rendering) const
{
    return rendering.bilingual();
}

UnsupportedLocaleError::UnsupportedLocaleError(const QLocale& locale)
    : std::invalid_argument(unsupportedLocaleMessage(locale))
{
}

QString localeLanguageCode(const QLocale& locale)
{
    return QLocale::languageToCode(locale.language());
}

std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QLocale& locale)
{
    const QString language = localeLanguageCode(locale);
    if (language == u"en"_s)
        return std::make_unique<AppLocalizationsEn>();
    if (language == u"fr"_s)
        return std::make_unique<AppLocalizationsFr>();
    throw UnsupportedLocaleError(locale);
}

std::unique_ptr<AppLocalizations> l10nFor()
{
    return lookupAppLocalizations(QLocale(QLocale::English));
}

QList<QLocale> supportedLocales()
{
    return {QLocale(QLocale::English), QLocale(QLocale::French)};
}

const AppLocalizationsDelegate& AppLocalizationsDelegate::instance()
{
    static const AppLocalizationsDelegate delegate;
    return delegate;
}

bool AppLocalizationsDelegate::isSupported(const QLocale& locale) const
{
    const QString language = localeLanguageCode(locale);
    // These two codes repeat the tests in lookupAppLocalizations(). A language added here alone
    // would be reported as supported and then make load() throw; supportedLocales() is a third
    // list to keep in step.
    return language == u"en"_s || language == u"fr"_s;
}

std::unique_ptr<AppLocalizations> AppLocalizationsDelegate::load(const QLocale& locale) const
{
    return lookupAppLocalizations(locale);
}

} // namespace quillora::l10n
