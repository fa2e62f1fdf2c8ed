/*
 * Works out which slice of a list a page shows and words the range, page number and print title.
 * studentPageOf() does the arithmetic; the text methods only format its result.
 */
#include "features/students/presentation/mobile/student_pager.h"

#include "core/widgets/table_logic.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace quillora::students {

QString StudentPage::rangeText() const
{
    const int first = total == 0 ? 0 : start + 1;
    return u"%1-%2 / %3"_s.arg(first).arg(end).arg(total);
}

QString StudentPage::pageText() const
{
    return u"%1 / %2"_s.arg(page + 1).arg(count);
}

StudentPage studentPageOf(int rowCount, int storedPage, int pageSize)
{
    const int size = std::max(1, pageSize);
    StudentPage shown;
    shown.total = std::max(0, rowCount);
    // Rounds up: 51 rows of 25 give (51 + 24) / 25 = 3 pages. No rows still make one page, so the
    // upper bound for the page index never drops below 0.
    shown.count = std::clamp((shown.total + size - 1) / size, 1, 9999);
    shown.page = std::clamp(storedPage, 0, shown.count - 1);
    shown.start = std::min(shown.page * size, shown.total);
    shown.end = std::min((shown.page + 1) * size, shown.total);
    return shown;
}

QString composedStudentListTitle(
    const QString& title, const QList<StudentFilter>& filters, const QList<int>& selections, const QString& search)
{
    return widgets::table::composedTitle(title, utils::chosenOptionLabels(filters, selections), search);
}

} // namespace quillora::students
