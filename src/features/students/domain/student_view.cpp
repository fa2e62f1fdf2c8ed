/*
 * Derives the display name and initials of a list row from its two name fields.
 */
#include "features/students/domain/student_view.h"

namespace quillora::students {

QString StudentView::fullName() const
{
    return firstName + QLatin1Char(' ') + lastName;
}

QString StudentView::initials() const
{
    return (firstName.left(1) + lastName.left(1)).toUpper();
}

} // namespace quillora::students
