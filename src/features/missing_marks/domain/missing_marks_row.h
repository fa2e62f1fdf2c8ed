#pragma once

#include "quillora_domain/reportcards/sequence_status.h"

#include <QList>
#include <QString>

#include <optional>

namespace quillora::missing_marks {

// One class subject in one sequence that still has pupils without a mark.
struct MissingMarksRow {
    QString className; // "" when NULL
    QString subjectName; // "" when NULL
    QString sequenceName;
    int sequenceOrder = 0; // the sequence's sort order in its term, 0 when NULL
    std::optional<QString> teacherName; // none without a teacher or their person row
    reportcards::EntryState state = reportcards::EntryState::unscheduled; // at the time of the query
    int takers = 0; // pupils of the class who take the subject, at least 1
    int marked = 0; // takers with a score in the sequence, fewer than `takers`
    int tests = 0; // assessments of the offering in the sequence, may be 0

    int missing() const { return takers - marked; }

    friend bool operator==(const MissingMarksRow&, const MissingMarksRow&) = default;
};

// Where a state sorts: closed 0, reopened 1, open 2, unscheduled 3, anything else 4.
int entryStateRank(reportcards::EntryState state);

// Locked first, then reopened, open, undated and not yet open; within one state by the sequences' order, then the
// class and subject names compared by character codes.
void sortMissingMarks(QList<MissingMarksRow>& rows);

} // namespace quillora::missing_marks
