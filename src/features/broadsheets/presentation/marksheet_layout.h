#pragma once

#include "features/broadsheets/domain/sheet_heading.h"
#include "quillora_domain/broadsheets/broadsheet.h"

#include <QList>
#include <QString>

namespace quillora::l10n {
class AppLocalizations;
}

// The columns and cells of the on-screen class mark sheet, as the printed master sheet has them.
namespace quillora::broadsheets {

inline constexpr int marksheetRowsPerPage = 20;
inline constexpr int marksheetSideMargin = 28;

struct MarksheetColumn {
    enum class Kind { number, pupil, repeater, absences, subject, departmentAverage, average, rank, remark };
    Kind kind = Kind::number;
    QString heading;
    double width = 40; // at the natural page width
    bool turned = true;
    bool bold = false;
    QString key; // the subject key, or the department key of a department average
};

// One cell: its text, whether it is bold, and red when it holds a value under the pass mark.
struct MarksheetCell {
    QString text;
    bool bold = false;
    bool red = false;
};

[[nodiscard]] QList<MarksheetColumn> marksheetColumns(
    const Broadsheet& sheet, const SheetHeading& heading, const l10n::AppLocalizations& catalogue);
// The page width that holds every column at its natural width, margins included.
[[nodiscard]] double naturalPageWidth(const Broadsheet& sheet, const SheetHeading& heading);
[[nodiscard]] int marksheetPageCount(const Broadsheet& sheet);
// The columns' widths on a page `pageWidth` wide: the 40-wide columns share what the page has beyond its natural
// width.
[[nodiscard]] QList<double> marksheetWidths(const QList<MarksheetColumn>& columns, double pageWidth);
// The cell of the sheet's row `row` (from 0) in `column`; the pupil column gives the name only.
[[nodiscard]] MarksheetCell marksheetCell(
    const Broadsheet& sheet, const MarksheetColumn& column, int row, const l10n::AppLocalizations& catalogue);
// The line under a pupil's name: the birth date and, with more than one class, the class.
[[nodiscard]] QString marksheetPupilNote(const Broadsheet& sheet, int row);

} // namespace quillora::broadsheets
