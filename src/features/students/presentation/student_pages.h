#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace quillora::students {

// The pupil screens other pages open: a pupil's detail page and the enrolment page. The feature that builds
// them registers their makers at start-up; until it does, the pages that would open them leave the entries out.
using StudentDetailPageFactory = std::function<std::unique_ptr<QWidget>(QString studentId, QString displayName)>;
using AddStudentPageFactory
    = std::function<std::unique_ptr<QWidget>(QString schoolId, QString subClassId, std::optional<QString> studentId)>;

void registerStudentDetailPage(StudentDetailPageFactory factory);
void registerAddStudentPage(AddStudentPageFactory factory);
// What is registered (an empty function where nothing is).
StudentDetailPageFactory studentDetailPageFactory();
AddStudentPageFactory addStudentPageFactory();

} // namespace quillora::students
