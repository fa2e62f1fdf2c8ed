#pragma once

#include <QList>

namespace quillora::grading {

// One subject of a term result that has an average; it carries nothing, the list's length is what counts.
struct SubjectResult {
    friend bool operator==(const SubjectResult&, const SubjectResult&) = default;
};

// The compact form of one pupil's computed card that card records and results lists work with: screens show
// `subjectsPassed` out of `subjects.size()`.
struct TermResult {
    QList<SubjectResult> subjects; // one per subject row with an average
    double generalAverage = 0; // 0 when the pupil has none
    int subjectsPassed = 0;
    bool passed = false; // the general average is at least the pass mark

    friend bool operator==(const TermResult&, const TermResult&) = default;
};

} // namespace quillora::grading
