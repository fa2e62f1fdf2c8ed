#pragma once

#include "features/admissions/domain/admission.h"

#include <QList>

namespace quillora::admissions {

// The applications in the order of the admission list: by level name, then class applied for, then lower-cased
// surname, each compared by character code with a missing name as the empty text; ties keep their order.
[[nodiscard]] QList<Admission> admissionListOrder(QList<Admission> applications);

} // namespace quillora::admissions
