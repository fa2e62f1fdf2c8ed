#pragma once

#include "core/print/print_table.h"
#include "core/print/school_letterhead.h"
#include "core/print/table_print.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace quillora::l10n {
class AppLocalizations;
}
namespace quillora::state {
class ProviderScope;
}

namespace quillora::school {

// Named options of schoolPrintSpec and printListWithPrompt.
struct PrintOptions {
    bool landscape = false;
    std::optional<QString> subtitle;
};

// The print settings of a table of the school, from the values now held: the school name of the active
// membership, the school's document language and those it may issue, its badge bytes once downloaded, the
// letterhead once computed, the signed-in user's name as the printer, and the title and options given.
[[nodiscard]] print::TablePrintSpec schoolPrintSpec(
    state::ProviderScope& scope, const QString& schoolId, const QString& title, const PrintOptions& options = {});

// The whole print of a list: "There is nothing to print." without rows; else the title prompt (the suggested
// title filled in, the school's issuable languages), then the table under the school's letterhead with the
// user's name in the footer; a cancelled prompt or a screen gone ends it quietly, and any failure shows
// "Could not prepare the document: …". `printable` makes the table when it is printed (none: no printable column).
QCoro::Task<> printRowsWithPrompt(QWidget* context, bool hasRows,
    std::function<std::optional<print::PrintableTable>()> printable, QString schoolId, QString suggestedTitle,
    bool landscape = false);

// A school document that lays itself out (a sign-up sheet and the like), made with the catalogue chosen for it,
// the school's letterhead and the signed-in user's name as the printer.
using SchoolPdf = std::function<QCoro::Task<QByteArray>(
    std::shared_ptr<const l10n::AppLocalizations> catalogue, print::SchoolLetterhead letterhead, QString printedBy)>;

// The print of such a document: the language prompt where the school issues more than one, then the print
// dialog; a cancelled prompt or a screen gone ends it quietly, and any failure shows `failedMessage`.
QCoro::Task<> printSchoolPdf(QWidget* context, SchoolPdf pdf, QString failedMessage);

// printRowsWithPrompt over a table's columns and rows.
template <class T>
QCoro::Task<> printListWithPrompt(QWidget* context, QList<widgets::TableColumn<T>> columns, QList<T> rows,
    QString schoolId, QString suggestedTitle, bool landscape = false)
{
    const bool hasRows = !rows.isEmpty();
    auto printable
        = [columns = std::move(columns), rows = std::move(rows)] { return print::printableFromColumns(columns, rows); };
    return printRowsWithPrompt(
        context, hasRows, std::move(printable), std::move(schoolId), std::move(suggestedTitle), landscape);
}

} // namespace quillora::school
