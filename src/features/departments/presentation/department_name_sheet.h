#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace quillora::departments {

// The add or rename sheet of a department: one name field, refused below two characters after trimming
// ("Enter a department name"); Save closes only with a valid name. The trimmed name, or none when cancelled.
QCoro::Task<std::optional<QString>> askDepartmentName(QWidget* context, QString title, QString initial);

} // namespace quillora::departments
