#pragma once

#include "features/students/domain/student_view.h"

class QWidget;

namespace quillora::students {

// The pupil's avatar (initials and photo thumbnail) at size 16 and the full name on one line.
QWidget* makeStudentNameCell(const StudentView& row, const QString& schoolId);
// A text on one line, cut with an ellipsis.
QWidget* makeOneLineCell(const QString& text);
// `content` at its own width against the cell's left edge.
QWidget* makeLeftAligned(QWidget* content);
// The stored status by its label on a rounded tint: the success colour for "enrolled", the primary colour for
// "applicant", a neutral one else. The stored code stays in the badge's "status" property.
QWidget* makeStatusBadge(const QString& status);

} // namespace quillora::students
