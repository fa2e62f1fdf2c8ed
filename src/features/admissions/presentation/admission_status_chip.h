#pragma once

#include "features/admissions/domain/admission.h"

class QWidget;

namespace quillora::admissions {

// The compact chip of an application's status, in the interface language; an admitted one's in the secondary
// container colour.
QWidget* makeStatusChip(AdmissionStatus status, QWidget* parent = nullptr);

} // namespace quillora::admissions
