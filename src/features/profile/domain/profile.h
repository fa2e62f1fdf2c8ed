#pragma once

#include <QString>

#include <optional>

namespace quillora::local {
class Row;
}

namespace quillora::profile {

// The signed-in user's own `person` row, as the profile page shows and edits it.
struct Profile {
    QString id;
    QString fullName; // empty when the column is NULL
    std::optional<QString> email; // shown, never written
    std::optional<QString> phone;
    std::optional<QString> sex; // "male", "female" or none
    std::optional<QString> dateOfBirth; // "YYYY-MM-DD"
    std::optional<QString> bio;
    std::optional<QString> avatarPath; // object path in the bucket "avatars"

    // From a row of the local database, by column name.
    static Profile fromRow(const local::Row& row);
    // The same person with the five editable values replaced; id, e-mail and avatar path are kept.
    Profile copyWith(QString bio, QString dateOfBirth, QString fullName, QString phone, QString sex) const;
    // The first letters of the first and the last word of the name, upper-cased; "?" for a blank name.
    QString initials() const;

    bool operator==(const Profile&) const = default;
};

// None when the text is absent or blank, else the trimmed text.
std::optional<QString> orNull(const std::optional<QString>& text);

// The extension a picked picture is stored under: the part of the file name after its last ".", in lower case,
// with "jpeg" written "jpg".
QString avatarExtension(const QString& fileName);

} // namespace quillora::profile
