#pragma once

#include "features/timetable/presentation/timetable_page_state.h"

#include <QCoro/QCoroTask>

#include <memory>

class QWidget;

namespace quillora::timetable {

// The cell dialog, titled "<day>  ·  P<period>": subject, teacher and room of the lesson in the cell, which it
// changes in `edit` as the user picks; Delete (only for a taken cell), Cancel and Save.
QCoro::Task<CellAnswer> showCellSheet(QWidget* context, std::shared_ptr<CellEdit> edit);

// The "Add period" dialog: day (Monday to Friday), period (1 to 8), subject, teacher and room, changed in
// `choices` as the user picks; true when closed with Add.
QCoro::Task<bool> showAddSheet(QWidget* context, std::shared_ptr<AddChoices> choices);

// "Mon" to "Sun", the same in every language.
QString shortDayName(int day);

} // namespace quillora::timetable
