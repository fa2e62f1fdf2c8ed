#pragma once

#include "features/academics/domain/taught_in.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace quillora::academics {

// What the add or edit sheet of a subject starts from.
struct SubjectSheetInput {
    bool adding = true;
    QString name;
    QString coefficientText = QStringLiteral("1");
    std::optional<QString> departmentId;
    QList<DepartmentRecord> departments;
    QList<ClassRecord> classes;
    TaughtIn taughtIn;
};

struct SubjectSheetResult {
    enum class Action { save, remove };
    Action action = Action::save;
    QString name; // trimmed
    double coefficient = 1;
    std::optional<QString> departmentId;
    QSet<QString> chosen;
};

// The sheet "Add subject" (name of two characters or more, a coefficient above zero, a department when the school
// has any, at least one class) or "Edit subject" (a coefficient above zero; "Delete subject" closes it at once).
// None when cancelled or dismissed.
QCoro::Task<std::optional<SubjectSheetResult>> showSubjectSheet(QWidget* context, SubjectSheetInput input);

} // namespace quillora::academics
