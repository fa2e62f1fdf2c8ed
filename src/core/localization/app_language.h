#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace quillora::l10n {

// A language of the interface: English or French.
class AppLanguage {
public:
    enum Value { en, fr };

    // English.
    constexpr AppLanguage() = default;
    constexpr AppLanguage(Value value)
        : m_value(value)
    {
    }

    // Every language, in order: English, French.
    static constexpr std::array<Value, 2> values = {en, fr};

    // The language a code names, or none. The code is trimmed and lower-cased; "en" and "fr" match alone or
    // followed by "_" or "-" and more ("EN", " en-GB ", "fr_CM"); "english", "e" and "bilingual" do not.
    [[nodiscard]] static std::optional<AppLanguage> tryFromCode(QStringView code);
    // As tryFromCode, English when the code names no language.
    [[nodiscard]] static AppLanguage fromCode(QStringView code);
    // The language of a locale, English when it is neither English nor French.
    [[nodiscard]] static AppLanguage fromLocale(const QLocale& locale);

    [[nodiscard]] constexpr Value value() const { return m_value; }
    // "en" or "fr".
    [[nodiscard]] QString code() const;
    // The name selectors show: "English", "Français".
    [[nodiscard]] QString ownName() const;
    // "English", "French".
    [[nodiscard]] QString englishName() const;
    // The locale of the language alone, without country.
    [[nodiscard]] QLocale locale() const;
    // "AppLanguage.en", "AppLanguage.fr".
    [[nodiscard]] QString toString() const;

    friend constexpr bool operator==(AppLanguage, AppLanguage) = default;

private:
    Value m_value = en;
};

} // namespace quillora::l10n
