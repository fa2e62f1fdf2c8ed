#pragma once

#include "features/broadsheets/domain/sheet_heading.h"
#include "quillora_domain/broadsheets/broadsheet.h"

#include <QWidget>

#include <functional>

// The read-only views of the results page, each built afresh from a sheet: the summary tiles, the analytics, the
// report and, on phones, the mark sheet as a list.
namespace quillora::broadsheets {

// The six figures of the sheet as tiles; compact tiles (the side panel's) are 126 wide.
[[nodiscard]] QWidget* makeSummaryTiles(const Broadsheet& sheet, bool compact, QWidget* parent = nullptr);
// The top and lowest pupils, the bars by subject, by class and by department, and the spread of averages.
[[nodiscard]] QWidget* makeAnalyticsView(
    bool showTiles, const Broadsheet& sheet, const SheetHeading& heading, bool phone, QWidget* parent = nullptr);
// The academic report on a centred sheet: the heading, the figures and the report's tables.
[[nodiscard]] QWidget* makeReportView(
    const Broadsheet& sheet, const SheetHeading& heading, bool phone, QWidget* parent = nullptr);
// The mark sheet as a list of pupils (phones); `asPages` switches back to the pages.
[[nodiscard]] QWidget* makeSheetList(
    const Broadsheet& sheet, const SheetHeading& heading, std::function<void()> asPages, QWidget* parent = nullptr);

} // namespace quillora::broadsheets
