#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "quillora_domain/finance/student_fee_gate.h"

#include <QSet>
#include <QString>

namespace quillora::finance {

// A school's pupils whose results are held for unpaid fees, by display name, kept current (by school id).
extern const state::Family<state::AsyncValue<QList<BlockedStudent>>, QString> blockedStudentsProvider;
// Their ids; nobody while the list loads or fails, so printing is never blocked by an unanswered query.
extern const state::Family<QSet<QString>, QString> heldStudentIdsProvider;

} // namespace quillora::finance
