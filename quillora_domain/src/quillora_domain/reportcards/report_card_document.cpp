/*
 * Small derivations from a card's stored values: the pupil's display name, the attendance rate, a
 * changed copy and the compact result for the records. None of them alters the object it is called
 * on.
 */
#include "quillora_domain/reportcards/report_card_document.h"

#include "quillora_domain/grading/decimal_rounding.h"

using namespace Qt::StringLiterals;

namespace quillora::reportcards {

QString ReportStudent::fullName() const
{
    return (firstName + u' ' + lastName).trimmed();
}

std::optional<int> ReportAttendance::ratePercent() const
{
    // Without records there is no rate, which differs from 0 percent, and the division below would
    // have no divisor.
    if (total == 0)
        return std::nullopt;
    // Computed in floating point before rounding: 58 present and 2 late of 63 give 95.2, so 95.
    return int(grading::roundHalfAwayFromZero(double(present + late) * 100 / total, 0));
}

ReportCardDocument ReportCardDocument::copyWith(
    std::optional<ReportStudent> student, std::optional<QList<ReportSignature>> signatures) const
{
    // An argument left out keeps the current value; an empty signature list that is passed does
    // replace the old one.
    ReportCardDocument copy = *this;
    if (student)
        copy.student = std::move(*student);
    if (signatures)
        copy.signatures = std::move(*signatures);
    return copy;
}

grading::TermResult ReportCardDocument::termResult() const
{
    grading::TermResult result {.generalAverage = generalAverage, .subjectsPassed = subjectsPassed, .passed = passed};
    for (const ReportSubjectLine& line : lines) {
        // The entry appended is blank: the list carries the number of subjects with an average,
        // not their figures.
        if (line.average)
            result.subjects.append(grading::SubjectResult {});
    }
    return result;
}

} // namespace quillora::reportcards
