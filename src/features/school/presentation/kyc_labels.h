#pragma once

#include "features/school/domain/school_identity.h"
#include "l10n/app_localizations.h"

namespace quillora::school {

// The label of a requirement in the catalogue's language (both joined for the bilingual catalogue).
[[nodiscard]] QString kycRequirementLabel(const l10n::AppLocalizations& texts, KycRequirement requirement);

} // namespace quillora::school
