/*
 * Takes one table from the title prompt to the print and reports a failure in the view it came
 * from. The view may be destroyed during either await, so a `QPointer` is tested after each one
 * before the view is touched.
 */
#include "core/print/table_print_flow.h"

#include "core/async/error_sink.h"
#include "core/print/document_prompts.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/paginated_table_view.h"
#include "core/widgets/snack_bar.h"

#include <QPointer>

namespace quillora::print {

// `error` must hold an exception, since rethrowing a null pointer is undefined; `printFromTable`
// asks only when it has caught one.
QString printFailureMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const NoPrintableColumns&) {
        return widgets::uiTexts().printNoPrintableColumns();
    } catch (...) {
        return widgets::uiTexts().printPrepareFailed(async::describeException(error));
    }
}

QCoro::Task<> printFromTable(widgets::PaginatedTableView* table,
    std::function<std::optional<PrintableTable>()> printable, TablePrintSpec spec, QString suggestedTitle)
{
    const QPointer<widgets::PaginatedTableView> view(table);
    const QList<l10n::DocumentLanguage> issuable = spec.issuableLanguages;
    const std::optional<DocumentChoice> choice = co_await askDocumentTitle(view, suggestedTitle, issuable);
    if (!choice || !view)
        co_return;
    view->setPrinting(true);
    std::exception_ptr failure;
    // A failure is kept and not shown at once, so that the printing state is cleared first, on
    // success and failure alike.
    try {
        std::optional<PrintableTable> made = printable();
        if (!made)
            throw NoPrintableColumns();
        TablePrintSpec chosen = spec.withChoice(choice->title, choice->language);
        PrintableTable source = std::move(*made);
        co_await printPrintable(std::move(source), std::move(chosen));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!view)
        co_return;
    view->setPrinting(false);
    if (failure)
        widgets::showTransientMessage(view, printFailureMessage(failure));
}

} // namespace quillora::print
