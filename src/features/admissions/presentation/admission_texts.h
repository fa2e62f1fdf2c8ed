#pragma once

#include "core/widgets/interface_texts.h"
#include "features/admissions/domain/admission.h"

#include <QString>

namespace quillora::admissions {

// The status as the catalogue names it: "Draft", "Submitted", ..., "Admitted" for accepted.
[[nodiscard]] QString statusLabel(const widgets::UiTexts& texts, AdmissionStatus status);

} // namespace quillora::admissions
