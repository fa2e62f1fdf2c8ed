#pragma once

#include "quillora_domain/staff/teacher_hours.h"

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

namespace quillora::staff {

// A number with exactly one decimal in the interface language's form: 7.5 ("7,5" in French), 5.0, 4.7.
QString oneDecimalText(double value);

// The sheet of one teacher of a department: subjects, classes, periods, hours, the extra periods when there
// are any, the last register ("Never taken" without one), and the e-mail and phone when known. Completes when
// it closes.
QCoro::Task<> showDepartmentTeacherSheet(QWidget* context, domain::staff::TeacherHours teacher);

} // namespace quillora::staff
