/*
 * Turns an entry state into a sort rank and orders missing-marks rows by that rank, then by
 * sequence, class name and subject name.
 */
#include "features/missing_marks/domain/missing_marks_row.h"

#include <algorithm>
#include <tuple>

namespace quillora::missing_marks {

using reportcards::EntryState;

int entryStateRank(EntryState state)
{
    switch (state) {
    case EntryState::closed:
        return 0;
    case EntryState::reopened:
        return 1;
    case EntryState::open:
        return 2;
    case EntryState::unscheduled:
        return 3;
    // Both states leave the switch for rank 4. There is no default case, so a compiler can warn
    // about a new state left without a rank.
    case EntryState::notYetOpen:
    case EntryState::notApplicable:
        break;
    }
    return 4;
}

void sortMissingMarks(QList<MissingMarksRow>& rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const MissingMarksRow& a, const MissingMarksRow& b) {
        // The tuple compares rank before sequence: a closed row of sequence 3 has key (0, 3) and
        // comes before an open row of sequence 1 with key (2, 1).
        const auto key
            = [](const MissingMarksRow& row) { return std::make_tuple(entryStateRank(row.state), row.sequenceOrder); };
        if (key(a) != key(b))
            return key(a) < key(b);
        if (const int byClass = QString::compare(a.className, b.className, Qt::CaseSensitive); byClass != 0)
            return byClass < 0;
        return QString::compare(a.subjectName, b.subjectName, Qt::CaseSensitive) < 0;
    });
}

} // namespace quillora::missing_marks
