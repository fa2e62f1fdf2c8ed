/*
 * Maps each requirement of the completeness rule to its text in the given catalogue, for the list
 * of what is still missing.
 */
#include "features/school/presentation/kyc_labels.h"

namespace quillora::school {

QString kycRequirementLabel(const l10n::AppLocalizations& texts, KycRequirement requirement)
{
    switch (requirement) {
    case KycRequirement::name:
        return texts.kycReqName();
    case KycRequirement::country:
        return texts.kycReqCountry();
    case KycRequirement::region:
        return texts.kycReqRegion();
    case KycRequirement::city:
        return texts.kycReqCity();
    case KycRequirement::address:
        return texts.kycReqAddress();
    case KycRequirement::ownerName:
        return texts.kycReqOwnerName();
    case KycRequirement::principalName:
        return texts.kycReqPrincipalName();
    case KycRequirement::principalPhone:
        return texts.kycReqPrincipalPhone();
    case KycRequirement::badge:
        return texts.kycReqBadge();
    }
    // Reached only by a value outside the enumeration. Without a default case, compilers can warn
    // when a new requirement has no label.
    return {};
}

} // namespace quillora::school
