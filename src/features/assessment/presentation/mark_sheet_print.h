#pragma once

#include "core/print/table_print.h"

#include <QCoro/QCoroTask>

class QWidget;

namespace quillora::assessment {

class MarkSheetState;

// The printed mark sheet of the shown pupils (positions in the sheet's students, in class order): "#", "Student",
// "Code", each column as its name and " /" and its maximum, "Avg /20"; each row the pupil's class position, name,
// short code, marks with one decimal and average with two. The blank sheet keeps the headers, numbers, names
// and codes and leaves every mark and average empty.
print::PrintableTable markSheetTable(const MarkSheetState& sheet, const QList<int>& visible, bool blank,
    const QString& studentHeader, const QString& averageHeader);

// The subtitle: the class's and the subject's names, leaving out an empty one, joined by "  ·  ".
QString markSheetSubtitle(const MarkSheetState& sheet);

// The print choice: with the marks entered or blank, then the document language where the school issues more
// than one, then the print dialog with "Mark sheet" as the job name; a failure shows "Could not prepare the
// document: " and its text. A dismissed question or a screen gone ends it quietly.
QCoro::Task<> choosePrint(QWidget* context, const MarkSheetState& sheet, QList<int> visible);

} // namespace quillora::assessment
