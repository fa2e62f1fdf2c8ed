#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <memory>

namespace quillora::l10n {

class AppLocalizations;

// A language in which a school issues printed documents: English, French, or both on the same page. Stored as
// its code in the `default_language` column of the `school` table.
class DocumentLanguage {
public:
    enum Value { en, fr, bilingual };

    // English.
    constexpr DocumentLanguage() = default;
    constexpr DocumentLanguage(Value value)
        : m_value(value)
    {
    }

    // Every document language, in order: English, French, bilingual.
    static constexpr std::array<Value, 3> values = {en, fr, bilingual};

    // The document language of a stored code: the code trimmed and lower-cased is "en", "fr" or "bilingual",
    // or else names French ("fr-CA", "fr_CM"); every other code, an empty one included, reads as English.
    [[nodiscard]] static DocumentLanguage fromCode(QStringView code);

    [[nodiscard]] constexpr Value value() const { return m_value; }
    // "en", "fr" or "bilingual".
    [[nodiscard]] QString code() const;
    // The languages a document may be issued in when this is the school's setting: all three for a bilingual
    // school, otherwise this language alone.
    [[nodiscard]] QList<DocumentLanguage> issuable() const;
    // The name shown for the language: the catalogue's "Bilingual" text for bilingual, and "English" or
    // "Français" in every interface language.
    [[nodiscard]] QString label(const AppLocalizations& l10n) const;
    // "DocumentLanguage.en", "DocumentLanguage.fr", "DocumentLanguage.bilingual".
    [[nodiscard]] QString toString() const;

    friend constexpr bool operator==(DocumentLanguage, DocumentLanguage) = default;

private:
    Value m_value = en;
};

// The catalogue a document is written in: a new bilingual, English or French catalogue.
[[nodiscard]] std::unique_ptr<AppLocalizations> l10nForDocument(DocumentLanguage language);

} // namespace quillora::l10n
