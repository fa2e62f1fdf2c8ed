#pragma once

#include "core/print/school_letterhead.h"
#include "features/students/domain/student_sign_up.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

class QLabel;

namespace quillora::students {

// A pupil's sign-up details on screen: "For the student" with the school code (the active school's letterhead;
// "-" until it has loaded), the student code and the date of birth; "For the parent or guardian" by the guardian
// case ("Already connected" with each linked account, "Not connected yet" with the recorded contact, or the
// no-contact note alone); and last the no-password line, or, while the student code is not known, that it shows
// once the record has synced. Values are selectable so that the office can copy them.
class StudentCredentialsBlock : public QWidget {
    Q_OBJECT
public:
    explicit StudentCredentialsBlock(StudentSignUpDetails details, QWidget* parent = nullptr);

    const StudentSignUpDetails& details() const { return m_details; }
    // The school code shown now ("-" until the letterhead has loaded).
    QString schoolCode() const;

private:
    StudentSignUpDetails m_details;
    QLabel* m_schoolCode = nullptr;
};

// Prints the pupil's sign-up sheet: settles the document language (asking only a school that issues bilingual
// documents), builds studentCredentialsPdf with the active school's letterhead and the signed-in user's name, and
// hands it to the print dialog under its default job name. A cancelled question does nothing; a failure to build
// or print shows "Could not prepare that sheet.". Completes when printing is done or abandoned.
QCoro::Task<> printStudentCredentials(QWidget* context, StudentSignUpDetails details, QString fullName);

// The sheet the enrolment page shows after saving a pupil: "Student enrolled" with the pupil's sign-up details,
// "Print" (printStudentCredentials with the same values) and "Done". A dialog on wide windows, a bottom sheet on
// narrow ones; a tap outside closes it too. Completes when it is closed. The details are not refreshed while it
// is open. Build the values with enrolledStudent() from the saved form.
QCoro::Task<> showStudentEnrolledSheet(QWidget* context, EnrolledStudent student);

} // namespace quillora::students
