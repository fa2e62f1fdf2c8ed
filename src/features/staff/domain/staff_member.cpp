/*
 * Derives initials from a full name split at runs of whitespace.
 */
#include "features/staff/domain/staff_member.h"

#include <QRegularExpression>

namespace quillora::staff {

QString initialsOf(const QString& fullName)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Splitting an empty text still gives one empty word, so first() has an element.
    const QStringList words = fullName.trimmed().split(blanks);
    QString initials = words.first().left(1);
    if (words.size() >= 2)
        initials += words.last().left(1);
    return initials.toUpper();
}

} // namespace quillora::staff
