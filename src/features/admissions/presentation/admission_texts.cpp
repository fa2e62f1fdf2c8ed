#include "features/admissions/presentation/admission_texts.h"

using namespace Qt::StringLiterals;

namespace quillora::admissions {

namespace {

QString inLanguage(const widgets::UiTexts& texts, const QString& english, const QString& french, int count)
{
    return (texts.localeName() == u"fr" ? french : english).arg(count);
}

} // namespace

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
    return texts.admissionsStatusSubmitted();
}

QString selectedCountText(const widgets::UiTexts& texts, int count)
{
    return inLanguage(texts, u"%1 selected"_s, u"%1 sélectionné(s)"_s, count);
}

QString applicationCountText(const widgets::UiTexts& texts, int count)
{
    return inLanguage(texts, u"%1 applications"_s, u"%1 demandes"_s, count);
}

QString bulkAdmitMessage(const widgets::UiTexts& texts, int count)
{
    return inLanguage(texts, u"%1 candidates will be admitted. Each becomes a student with a code issued now."_s,
        u"%1 candidats seront admis. Chacun devient un élève avec un code attribué maintenant."_s, count);
}

} // namespace quillora::admissions
