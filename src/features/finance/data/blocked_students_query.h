#pragma once

#include "core/state/stream.h"
#include "quillora_domain/finance/student_fee_gate.h"

#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

namespace quillora::finance {

// The pupils of a school whose results unpaid fees hold at `now`, sorted by display name (code-unit order); none
// when the school has published no fee. Database errors rise.
QCoro::Task<QList<BlockedStudent>> readBlockedStudents(QString schoolId, QDateTime now);

// The same at the current time, now and whenever a table it reads changes (charges, allocations, payments,
// exemptions, published fees, years, terms, the school's settings, the pupils). While the local database is not
// open, one empty list.
state::Stream<QList<BlockedStudent>> watchBlockedStudents(QString schoolId);

} // namespace quillora::finance
