#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace quillora::students {

// The `enrolment` rows that follow a pupil's class, written beside the `student` row by StudentRepository. A
// pupil in a class has one current enrolment ("active", is_current 1) in that class, for the school's current
// academic year and the class's level; an earlier class stays as a past enrolment (is_current 0). Each write is
// one statement, uploaded as its own transaction.
namespace enrolment_rows {

// Makes the pupil's current enrolment that of their current class: an enrolment in another class stops being
// current and, when the class has no current enrolment of the pupil, a new one is made. A pupil without a class
// keeps the enrolments they have.
QCoro::Task<> followClass(QString studentId);

// The pupil's current enrolment becomes "withdrawn"; it stays current, so that restoring finds its class.
QCoro::Task<> withdraw(QString studentId);

// The pupil's withdrawn current enrolment becomes "active" again, then the current enrolment follows the class
// the pupil came back to.
QCoro::Task<> reinstate(QString studentId);

} // namespace enrolment_rows

} // namespace quillora::students
