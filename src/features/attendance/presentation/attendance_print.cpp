/*
 * Prints a class register either with the statuses taken or as an empty grid to fill in by hand.
 * The coroutine first asks which sheet is wanted, then turns the answer into table columns and
 * hands them, with the rows, to the school's list print. Both sheets use the same rows; only the
 * columns decide whether a status shows.
 */
#include "features/attendance/presentation/attendance_print.h"

#include "core/widgets/interface_texts.h"
#include "core/widgets/pickers.h"
#include "features/attendance/domain/attendance_status.h"
#include "features/school/presentation/school_print.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace quillora::attendance {

QList<widgets::TableColumn<RegisterPrintRow>> registerPrintColumns(
    RegisterSheet sheet, const l10n::AppLocalizations& texts)
{
    using Row = RegisterPrintRow;
    // Shared by both sheets; it captures nothing, so the columns can keep it for as long as they
    // live.
    const auto name = [](const Row& row) { return row.name; };
    widgets::TextColumnOptions<Row> student;
    if (sheet == RegisterSheet::asTaken) {
        student.flex = 4;
        widgets::TextColumnOptions<Row> status;
        status.flex = 2;
        status.printTranslated = true;
        // The labels now, in the catalogue given: the columns may outlive it.
        QHash<QString, QString> labels;
        // Keyed by status code, so each printed row needs only a lookup and no access to the
        // catalogue.
        for (const QString& code : kStatuses)
            labels.insert(code, attendanceStatusLabel(texts, code));
        const QString notMarked = attendanceStatusLabel(texts, std::nullopt);
        // A code outside kStatuses finds no entry and prints the not-marked label, just as a row
        // without a status does.
        return {widgets::textColumn<Row>(texts.attendanceColStudent(), name, student),
            widgets::textColumn<Row>(
                texts.attendanceColStatus(),
                [labels, notMarked](const Row& row) { return labels.value(row.status.value_or(QString()), notMarked); },
                status)};
    }
    student.flex = 6;
    QList<widgets::TableColumn<Row>> columns {widgets::textColumn<Row>(texts.attendanceColStudent(), name, student)};
    // The cell getter returns empty text whatever the row holds, so a status already taken never
    // reaches the blank sheet.
    for (const QString& status : kStatuses)
        columns.append(
            widgets::textColumn<Row>(attendanceStatusLetter(texts, status), [](const Row&) { return QString(); }));
    return columns;
}

QCoro::Task<> printAttendanceRegister(QWidget* context, QList<RegisterPrintRow> rows, QString schoolId, QString title)
{
    // The widget can be destroyed while the question is open; the guard then turns null, which is
    // checked before the raw pointer is used again.
    const QPointer<QWidget> guard(context);
    const widgets::UiTexts& texts = widgets::uiTexts();
    // The enum values travel through the picker as ints and are cast back once an option is
    // chosen.
    QList<widgets::PickerOption<int>> options {
        {int(RegisterSheet::asTaken), texts.attendancePrintAsTaken(), {}, {}},
        {int(RegisterSheet::blank), texts.attendancePrintBlank(), {}, {}},
    };
    auto picking = widgets::pickOne<int>(context, std::move(options), texts.attendancePrintWhich());
    const std::optional<int> chosen = co_await std::move(picking);
    if (!chosen || !guard)
        co_return;
    auto columns = registerPrintColumns(RegisterSheet(*chosen), texts);
    auto printing = school::printListWithPrompt<RegisterPrintRow>(
        context, std::move(columns), std::move(rows), std::move(schoolId), std::move(title));
    co_await std::move(printing);
}

} // namespace quillora::attendance
