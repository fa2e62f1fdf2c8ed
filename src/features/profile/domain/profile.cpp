/*
 * Builds a Profile from a local database row and derives the small texts around it: initials,
 * trimmed-or-none values and the extension of a picture. Each function depends on its input alone
 * and writes nothing back.
 */
#include "features/profile/domain/profile.h"

#include "data/local/row.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace quillora::profile {

namespace {

// NULL gives none, while an empty string stays an empty string; orNull() is what folds the two
// together.
std::optional<QString> textOf(const local::Row& row, QStringView column)
{
    const QVariant value = row[column];
    if (value.isNull())
        return std::nullopt;
    return value.toString();
}

} // namespace

Profile Profile::fromRow(const local::Row& row)
{
    return Profile {row[u"id"].toString(), textOf(row, u"full_name").value_or(QString()), textOf(row, u"email"),
        textOf(row, u"phone"), textOf(row, u"sex"), textOf(row, u"date_of_birth"), textOf(row, u"bio"),
        textOf(row, u"avatar_path")};
}

Profile Profile::copyWith(QString bio, QString dateOfBirth, QString fullName, QString phone, QString sex) const
{
    // Filled by position in the order of the struct's fields, which is not the order of the
    // parameters.
    return Profile {id, std::move(fullName), email, std::move(phone), std::move(sex), std::move(dateOfBirth),
        std::move(bio), avatarPath};
}

QString Profile::initials() const
{
    static const QRegularExpression blanks(u"\\s+"_s);
    // A blank name splits into one empty part, hence the isEmpty() tests. "Ana Maria Silva" gives
    // "AS", "Ana" just "A".
    const QStringList parts = fullName.trimmed().split(blanks);
    QString letters;
    if (!parts.isEmpty() && !parts.front().isEmpty())
        letters += parts.front().front();
    if (parts.size() >= 2 && !parts.back().isEmpty())
        letters += parts.back().front();
    letters = letters.trimmed().toUpper();
    return letters.isEmpty() ? u"?"_s : letters;
}

std::optional<QString> orNull(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QString avatarExtension(const QString& fileName)
{
    // Without a dot lastIndexOf() is -1, so the whole name is taken; "Me.JPEG" gives "jpg".
    const QString extension = fileName.mid(fileName.lastIndexOf(u'.') + 1).toLower();
    return extension == u"jpeg" ? u"jpg"_s : extension;
}

} // namespace quillora::profile
