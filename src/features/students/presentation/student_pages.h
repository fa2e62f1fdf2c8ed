#pragma once

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace quillora::students {

// The pupil screens other pages open: a pupil's detail page and the enrolment page. The feature that builds
// them registers their makers at start-up; until it does, the pages that would open them leave the entries out.
// The same for the sheet of a pupil's subject group, which the classes feature builds (it builds on this one).
using StudentDetailPageFactory = std::function<std::unique_ptr<QWidget>(QString studentId, QString displayName)>;
using AddStudentPageFactory
    = std::function<std::unique_ptr<QWidget>(QString schoolId, QString subClassId, std::optional<QString> studentId)>;

// Opens the sheet of a pupil's subject group and electives in their class; completes once it has closed.
using SubjectChoiceSheetOpener = std::function<QCoro::Task<>(
    QWidget* context, QString schoolId, QString studentId, QString studentName, QString subClassId)>;

void registerStudentDetailPage(StudentDetailPageFactory factory);
void registerAddStudentPage(AddStudentPageFactory factory);
void registerSubjectChoiceSheet(SubjectChoiceSheetOpener opener);
// What is registered (an empty function where nothing is).
StudentDetailPageFactory studentDetailPageFactory();
AddStudentPageFactory addStudentPageFactory();
SubjectChoiceSheetOpener subjectChoiceSheetOpener();

} // namespace quillora::students
