/*
 * Looks a written word up in two fixed lists to get a gender, then maps that to its stored letter.
 * storedGenderOf chains both steps, so a word that genderOf does not know ends as no value.
 */
#include "quillora_domain/people/gender.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace quillora::domain::people {

std::optional<Gender> genderOf(QStringView text)
{
    static const QStringList male {
        u"m"_s, u"male"_s, u"g"_s, u"garçon"_s, u"garcon"_s, u"boy"_s, u"h"_s, u"homme"_s, u"masculin"_s};
    static const QStringList female {
        u"f"_s, u"female"_s, u"fille"_s, u"girl"_s, u"femme"_s, u"féminin"_s, u"feminin"_s};
    // The lists hold lower-case words, so " Boy " must become "boy" to match. Accents are not
    // stripped, which is why "garçon" and "garcon" are separate entries.
    const QString word = text.trimmed().toString().toLower();
    if (male.contains(word))
        return Gender::male;
    if (female.contains(word))
        return Gender::female;
    return std::nullopt;
}

QString storedGender(Gender gender)
{
    return gender == Gender::male ? u"M"_s : u"F"_s;
}

std::optional<QString> storedGenderOf(QStringView text)
{
    const std::optional<Gender> gender = genderOf(text);
    return gender ? std::optional(storedGender(*gender)) : std::nullopt;
}

} // namespace quillora::domain::people
