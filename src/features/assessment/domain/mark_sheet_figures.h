#pragma once

#include "features/assessment/domain/mark_sheet_records.h"

#include "quillora_domain/reportcards/sequence_status.h"

#include <QList>

#include <functional>
#include <optional>

namespace quillora::assessment {

// The value a cell counts with (its parsed text), or none for an empty or erroneous cell.
using CellValue = std::function<std::optional<double>(const QString& studentId, const MarkColumn& column)>;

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

// The shown text of a value: no decimals when whole (17), else its shortest decimal form (12.5).
QString normalText(double value);
// A stored score as loaded: whole scores keep ".0" (15.0).
QString storedText(double value);
// A filling value: no decimals when whole, else two decimals (12.50).
QString fillText(double value);

} // namespace MarkSheetFigures

} // namespace quillora::assessment
