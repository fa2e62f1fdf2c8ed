#pragma once

#include "features/students/domain/student_import.h"

#include <QString>

namespace students_test {

// A row's problem as the import tests write it: "ready", "missing name", "unknown gender", "unreadable date",
// "future date", "unknown class".
inline QString importStatus(quillora::students::StudentImportProblem problem)
{
    using quillora::students::StudentImportProblem;
    switch (problem) {
    case StudentImportProblem::none:
        return QStringLiteral("ready");
    case StudentImportProblem::missingName:
        return QStringLiteral("missing name");
    case StudentImportProblem::unknownGender:
        return QStringLiteral("unknown gender");
    case StudentImportProblem::unreadableDate:
        return QStringLiteral("unreadable date");
    case StudentImportProblem::futureDate:
        return QStringLiteral("future date");
    case StudentImportProblem::unknownClass:
        return QStringLiteral("unknown class");
    }
    return {};
}

} // namespace students_test
