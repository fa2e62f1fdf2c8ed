#pragma once

#include "core/widgets/table_cell.h"
#include "features/admissions/domain/admission.h"

class QWidget;

namespace quillora::admissions {

// The compact chip of an application's status, in the interface language; an admitted one's in the secondary
// container colour.
QWidget* makeStatusChip(AdmissionStatus status, QWidget* parent = nullptr);
// The same chip as a table paints it in a cell.
widgets::TableCell statusCell(AdmissionStatus status);

} // namespace quillora::admissions
