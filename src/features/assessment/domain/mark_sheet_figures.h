#pragma once

#include "features/assessment/domain/mark_sheet_records.h"

#include "quillora_domain/reportcards/sequence_status.h"

#include <QHash>
#include <QList>

#include <functional>
#include <optional>

namespace quillora::assessment {

// The value a cell counts with (its parsed text), or none for an empty or erroneous cell.
using CellValue = std::function<std::optional<double>(const QString& studentId, const MarkColumn& column)>;

// The figures of the whole class the sheet shows around its cells.
struct SheetSummary {
    std::optional<double> classAverage; // the mean of the pupils' averages; none when no pupil has one
    int entered = 0; // cells with a value, over every pupil and column
    int graded = 0; // pupils with an average
    int passed = 0; // pupils whose average is at least 10
    int total = 0; // pupils times columns

    // passed ÷ graded as a whole percentage, halves away from zero; none when nobody is graded.
    std::optional<int> passPercent() const;
};

// Everything one rebuild of the sheet shows: each pupil's average out of 20 and rank (0 without an average),
// each column's class average, and the summary.
struct SheetFigures {
    QHash<QString, std::optional<double>> averages; // by student id
    QHash<QString, int> ranks; // by student id
    QHash<QString, std::optional<double>> columnAverages; // by column id
    SheetSummary summary;
};

// The figures the mark sheet works out from its cell texts at every rebuild; nothing is stored or cached.
namespace MarkSheetFigures {

// Whether entry in a sequence of this state is shut: not applicable, not yet open or closed.
bool locksEntry(reportcards::EntryState state);

// A sequence column whose rule is not "direct" shows a mark worked out from its tests.
bool isComputed(const MarkColumn& column);
// The computed mark of a pupil in a computed sequence column, on the column's own scale, from the tests of the
// same sequence (each counting once); missing test marks are left out. None when nothing counts.
std::optional<double> computed(
    const QString& studentId, const MarkColumn& column, const QList<MarkColumn>& columns, const CellValue& value);

// The pupil's average out of 20 over every column with a value; none without any.
std::optional<double> studentAverage(
    const QString& studentId, const QList<MarkColumn>& columns, const CellValue& value);
// The competition rank of an average among all of them (1, 2, 2, 4); 0 without an average.
int rank(const std::optional<double>& average, const QList<std::optional<double>>& averages);
// The mean of the values of a column over the pupils that have one, on the column's scale; none without any.
std::optional<double> classAverage(
    const MarkColumn& column, const QList<MarkStudent>& students, const CellValue& value);

// Every figure of the sheet in one pass over its cells (each cell evaluated once).
SheetFigures sheet(const QList<MarkColumn>& columns, const QList<MarkStudent>& students, const CellValue& value);

// The positions in `students` of the pupils a search shows: every pupil while the trimmed text is empty, else
// those whose name or code holds it, ignoring case, in class order.
QList<int> visibleStudents(const QList<MarkStudent>& students, const QString& searchText);

// A maximum as headers write it: no decimals when whole (20), else its shortest decimal form (12.5).
QString maxText(double max);

// A number with no decimals, halves away from zero (12.5 gives 13).
QString noDecimals(double value);
// A figure with a fixed number of decimals, the nearest value and an exact half away from zero.
QString fixed(double value, int decimals);

// The shown text of a value: no decimals when whole (17), else its shortest decimal form (12.5).
QString normalText(double value);
// A stored score as loaded: whole scores keep ".0" (15.0).
QString storedText(double value);
// A filling value: no decimals when whole, else two decimals (12.50).
QString fillText(double value);

} // namespace MarkSheetFigures

} // namespace quillora::assessment
