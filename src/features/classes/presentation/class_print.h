#pragma once

#include "core/print/table_print.h"
#include "features/classes/domain/class_detail.h"
#include "features/classes/domain/level_view.h"

#include <QCoro/QCoroTask>

class QWidget;

namespace quillora::classes {

// The level list: each level with its classes, its enrolled pupils (counted by the level itself, so two
// levels of one name keep their own) and whether it is an exam class.
print::PrintableTable levelListTable(const QList<LevelView>& levels, const QList<ClassLine>& lines);
// The class list: class, level, enrolled pupils and class master, in the lines' order.
print::PrintableTable classListTable(const QList<ClassLine>& lines);

// Prints a list of the school as every list of it prints (school::printRowsWithPrompt): "There is nothing to
// print." without rows; otherwise asks for the title (the default filled in) and the document language, and prints
// the table under the school's letterhead and print settings, in the language chosen, telling a failure as "Could
// not prepare the document: …". A cancelled prompt prints nothing.
QCoro::Task<> printSchoolList(QWidget* context, QString schoolId, print::PrintableTable table, QString defaultTitle);

} // namespace quillora::classes
