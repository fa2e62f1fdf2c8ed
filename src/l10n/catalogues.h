#pragma once

#include "l10n/app_localizations.h"

#include <QList>
#include <QLocale>

#include <memory>
#include <stdexcept>

namespace quillora::l10n {

// The English text of every message.
class AppLocalizationsEn final : public AppLocalizations {
public:
    [[nodiscard]] QString localeName() const override;
    [[nodiscard]] QString text(MessageKey key) const override;

protected:
    [[nodiscard]] QString render(const detail::Rendering& rendering) const override;
};

// The French text of every message.
class AppLocalizationsFr final : public AppLocalizations {
public:
    [[nodiscard]] QString localeName() const override;
    [[nodiscard]] QString text(MessageKey key) const override;

protected:
    [[nodiscard]] QString render(const detail::Rendering& rendering) const override;
};

// Both texts of every message, joined by `joinBilingual` or `mergeBilingual`; for printed documents only.
// Its locale name is "en".
class AppLocalizationsBilingual final : public AppLocalizations {
public:
    [[nodiscard]] QString localeName() const override;
    [[nodiscard]] QString text(MessageKey key) const override;

protected:
    [[nodiscard]] QString render(const detail::Rendering& rendering) const override;

private:
    AppLocalizationsEn m_english;
    AppLocalizationsFr m_french;
};

// The failure of a lookup for a language the catalogue does not have.
class UnsupportedLocaleError : public std::invalid_argument {
public:
    explicit UnsupportedLocaleError(const QLocale& locale);
};

// The catalogue of a locale, chosen by its language alone: English for "en", French for "fr" (any country or
// script). Throws UnsupportedLocaleError for any other language. A new catalogue at every call.
[[nodiscard]] std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QLocale& locale);

// The English catalogue, for code that runs without the interface's catalogue at hand.
[[nodiscard]] std::unique_ptr<AppLocalizations> l10nFor();

// The language code of a locale ("en", "fr", "de"); country and script play no part.
[[nodiscard]] QString localeLanguageCode(const QLocale& locale);

// The languages of the interface: English, then French (no country).
[[nodiscard]] QList<QLocale> supportedLocales();

// How the root app obtains the catalogue of the interface locale.
class AppLocalizationsDelegate {
public:
    [[nodiscard]] static const AppLocalizationsDelegate& instance();

    // True exactly for the languages "en" and "fr".
    [[nodiscard]] bool isSupported(const QLocale& locale) const;
    // The catalogue of the locale, at once.
    [[nodiscard]] std::unique_ptr<AppLocalizations> load(const QLocale& locale) const;
    // Never: a catalogue stays until the locale itself changes.
    [[nodiscard]] bool shouldReload() const { return false; }

private:
    AppLocalizationsDelegate() = default;
};

} // namespace quillora::l10n
