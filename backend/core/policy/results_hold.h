#pragma once

#include "db/database.h"

#include <QDateTime>

#include <string>

namespace quillora::backend {

// Whether unpaid fees hold a pupil's results back at `now`, as the school's devices work it out from the same
// rows: its published fees, the pupil's charges, what payments settled of them, the lifted holds, the school's
// payment mode and grace days (finance::StudentFeeGate).
bool resultsHeldByFees(Connection& connection, const std::string& schoolId, const std::string& studentId,
    const QDateTime& now = QDateTime::currentDateTime());

} // namespace quillora::backend
