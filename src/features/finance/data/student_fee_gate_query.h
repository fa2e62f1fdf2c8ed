#pragma once

#include "core/state/stream.h"
#include "quillora_domain/finance/student_fee_gate.h"

#include <QString>

#include <QCoro/QCoroTask>

namespace quillora::finance {

// One pupil's fee gate as the local database holds it: all their charges (voided ones included) with their
// allocations, their active exemptions, the school's evidence of published fees, grace days, fee timing and
// term names. Database errors rise.
QCoro::Task<StudentFeeGate> readStudentFeeGate(QString schoolId, QString studentId);

// The same now and whenever a fee table, the school's settings or its terms change; while the local database
// is not open, the empty gate once.
state::Stream<StudentFeeGate> watchStudentFeeGate(QString schoolId, QString studentId);

} // namespace quillora::finance
