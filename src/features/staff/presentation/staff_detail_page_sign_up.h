#pragma once

#include "features/staff/domain/staff_detail.h"

class QWidget;

namespace quillora::staff {

// The "Sign-up details" card of a staff record: the record's sign-up details without the hand-over sentence, and
// a print button that prints them.
QWidget* staffSignUpSection(const StaffDetail& record, QWidget* parent);

} // namespace quillora::staff
