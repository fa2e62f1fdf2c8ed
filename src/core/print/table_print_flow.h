#pragma once

#include "core/print/table_print.h"

#include <functional>

namespace quillora::widgets {
class PaginatedTableView;
}

namespace quillora::print {

// The paginated table's print: asks for the title and language, then prints the table made by `printable`
// (none: no printable column) with the chosen title and language, and shows "This list has no printable
// columns." or "Could not prepare the document: …" when it cannot. The table shows that it prints meanwhile;
// a cancelled prompt does nothing.
QCoro::Task<> printFromTable(widgets::PaginatedTableView* table,
    std::function<std::optional<PrintableTable>()> printable, TablePrintSpec spec, QString suggestedTitle);

// The message for a print that failed: the no-printable-columns text or "Could not prepare the document: …".
[[nodiscard]] QString printFailureMessage(std::exception_ptr error);

} // namespace quillora::print
