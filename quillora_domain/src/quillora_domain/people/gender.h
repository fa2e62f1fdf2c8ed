#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// One stored form of a person's gender, whatever entered it (the enrolment form, an import, an upload): the
// letter the school's rows keep, "M" or "F".
namespace quillora::domain::people {

enum class Gender { male, female };

// The gender a written word names, trimmed and in any case: "M", "Male", "G", "Garçon", "Boy", "H", "Homme",
// "Masculin" are male; "F", "Female", "Fille", "Girl", "Femme", "Féminin" are female; anything else, an empty
// text included, none.
std::optional<Gender> genderOf(QStringView text);

// "M" or "F".
QString storedGender(Gender gender);

// The stored form of a written word: "M" or "F" for a word genderOf reads, none for any other.
std::optional<QString> storedGenderOf(QStringView text);

} // namespace quillora::domain::people
