#pragma once

#include "core/widgets/interface_texts.h"
#include "features/admissions/domain/admission.h"

#include <QString>

namespace quillora::admissions {

// The status as the catalogue names it: "Draft", "Submitted", ..., "Admitted" for accepted.
[[nodiscard]] QString statusLabel(const widgets::UiTexts& texts, AdmissionStatus status);

// The admissions page's counted texts, in the catalogue's language (French for a French catalogue, English
// otherwise): "{0} selected", "{0} applications" and the bulk admission question.
[[nodiscard]] QString selectedCountText(const widgets::UiTexts& texts, int count);
[[nodiscard]] QString applicationCountText(const widgets::UiTexts& texts, int count);
[[nodiscard]] QString bulkAdmitMessage(const widgets::UiTexts& texts, int count);

} // namespace quillora::admissions
