/*
 * Supplies the factories for two pages, so that code opening the pupil's detail page or the
 * enrolment page goes through the registration and need not name either class.
 */
#include "features/students/presentation/student_editor_pages.h"

#include "features/students/presentation/add_student_page.h"
#include "features/students/presentation/student_detail_page.h"
#include "features/students/presentation/student_pages.h"

namespace quillora::students {

void registerStudentEditorPages()
{
    registerStudentDetailPage([](QString studentId, QString displayName) {
        return std::make_unique<StudentDetailPage>(std::move(studentId), std::move(displayName));
    });
    registerAddStudentPage([](QString schoolId, QString subClassId, std::optional<QString> studentId) {
        AddStudentPage::Fields fields;
        fields.schoolId = std::move(schoolId);
        // An empty subclass id leaves the field at its default instead of storing an empty string.
        if (!subClassId.isEmpty())
            fields.initialSubClassId = std::move(subClassId);
        fields.studentId = std::move(studentId);
        return std::make_unique<AddStudentPage>(std::move(fields));
    });
}

} // namespace quillora::students
