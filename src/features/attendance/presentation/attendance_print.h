#pragma once

#include "core/widgets/table_column.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::attendance {

// One pupil of a printed register: the full name and the status code (none: not marked), in the caller's order.
struct RegisterPrintRow {
    QString name;
    std::optional<QString> status;
};

enum class RegisterSheet { asTaken, blank };

// The columns of a printed register: as taken, "Student" (4 shares) and the translated "Status" (2); blank,
// "Student" (6) and the empty letter columns P, A, L (French R), E (1 each).
QList<widgets::TableColumn<RegisterPrintRow>> registerPrintColumns(
    RegisterSheet sheet, const l10n::AppLocalizations& texts);

// Asks which register to print ("Print which register?") and prints it through the school's list print (title
// and language prompts, letterhead, print dialog); a dismissed question prints nothing.
QCoro::Task<> printAttendanceRegister(QWidget* context, QList<RegisterPrintRow> rows, QString schoolId, QString title);

} // namespace quillora::attendance
