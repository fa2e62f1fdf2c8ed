#pragma once

#include "features/academics/domain/year_row.h"
#include "features/school/domain/school_view.h"

#include <QList>
#include <QString>

namespace quillora::academics {

// What the school calendar page works out on each change and hands to its layouts and year editors.
struct CalendarProps {
    QString schoolId;
    QList<YearRow> years; // newest first; empty while there are none
    bool loading = true; // the years have no value yet
    // The fee timing the page works with: the one chosen on this device until the school's record shows it,
    // else the record's (termly without a record).
    school::FeePaymentMode feeMode = school::FeePaymentMode::termly;
    bool feeModeSaving = false; // a change of fee timing is being written
    int termsPerYear = 3; // the school's term count, 3 when unknown
    bool canEdit = false; // the principal: the calendar and the fee timing
    bool canManageSequences = false; // principal, proprietor or vice-principal

    friend bool operator==(const CalendarProps&, const CalendarProps&) = default;
};

} // namespace quillora::academics
