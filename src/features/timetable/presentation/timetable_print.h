#pragma once

#include "features/timetable/domain/timetable_records.h"

#include "core/print/table_print.h"
#include "core/widgets/timetable_grid.h"

#include <QList>
#include <QString>

#include <optional>

namespace quillora::timetable {

// The printed week: a row per period 1..P (P the class's periods per day when known, else the latest period
// of a lesson), the break period's number followed by "(break)"; a column for the period, then one per day
// from Monday to the latest day of a lesson (at least Friday), headed by the weekday's full name in the
// interface language, three times as wide. A cell holds the main, second and room texts of its lesson (the
// later one where two share it) joined by " · ".
print::PrintableTable timetablePrintTable(
    const QList<widgets::TtCell>& cells, std::optional<int> periodsPerDay, std::optional<int> breakPeriod);

// "Timetable", followed by " - " and the name of each listed row whose id is the shown one.
QString timetablePrintTitle(const QList<NamedRow>& named, const std::optional<QString>& shownId);

} // namespace quillora::timetable
