#pragma once

#include "core/widgets/table_column.h"
#include "features/students/domain/student_view.h"

#include <QList>

namespace quillora::students {

// The columns of the printed students list, headed in the interface language: the pupil's full name (the
// primary column, three shares), the short student code, the class ("Unassigned" without one; two shares), the
// stored gender, the fee position's name (translated into the document's language when printed) and the stored
// status. The wide table shows the same texts and searches them.
QList<widgets::TableColumn<StudentView>> studentPrintColumns();

// The class as the list shows it: the class name, or "Unassigned".
QString classNameOrUnassigned(const StudentView& row);

} // namespace quillora::students
