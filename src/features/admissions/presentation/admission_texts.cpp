/*
 * Maps an application's status to its wording in the given catalogue, giving chips, table and
 * filters one common source.
 */
#include "features/admissions/presentation/admission_texts.h"

namespace quillora::admissions {

QString statusLabel(const widgets::UiTexts& texts, AdmissionStatus status)
{
    switch (status) {
    case AdmissionStatus::draft:
        return texts.admissionsStatusDraft();
    case AdmissionStatus::submitted:
        return texts.admissionsStatusSubmitted();
    case AdmissionStatus::underReview:
        return texts.admissionsStatusUnderReview();
    case AdmissionStatus::offered:
        return texts.admissionsStatusOffered();
    case AdmissionStatus::accepted:
        return texts.admissionsStatusAccepted();
    case AdmissionStatus::rejected:
        return texts.admissionsStatusRejected();
    case AdmissionStatus::declined:
        return texts.admissionsStatusDeclined();
    case AdmissionStatus::withdrawn:
        return texts.admissionsStatusWithdrawn();
    }
    // Reached only by a value that matches no case above, such as one cast from a number. With no
    // default in the switch, a compiler can warn about an enumerator left out.
    return texts.admissionsStatusSubmitted();
}

} // namespace quillora::admissions
