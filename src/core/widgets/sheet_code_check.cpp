/*
 * Runs one attempt at a code: reads the field, blocks the button, awaits the verifier, then closes
 * the sheet or prepares it for another try.
 */
#include "core/widgets/sheet_code_check.h"

#include "core/widgets/app_sheet.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quillora::widgets {

QCoro::Task<> checkSheetCode(
    QPointer<AppSheet> sheet, SheetCodeParts parts, std::function<QCoro::Task<>(QString code)> verify, QString refused)
{
    // The sheet must be alive on entry, but any of the three parts may be absent.
    auto* field = sheet->findChild<QLineEdit*>(parts.field);
    auto* error = sheet->findChild<QLabel*>(parts.error);
    auto* submit = sheet->findChild<QPushButton*>(parts.submit);
    const QString code = field ? field->text().trimmed() : QString();
    if (submit)
        submit->setEnabled(false);
    bool accepted = false;
    // Any exception from the verifier counts as a refusal.
    try {
        QCoro::Task<> checking = verify(code);
        co_await std::move(checking);
        accepted = true;
    } catch (...) {
    }
    // The sheet may be destroyed during the wait, taking its child widgets along, so this check
    // must precede any use of them.
    if (!sheet)
        co_return;
    if (accepted) {
        sheet->finish(true);
        co_return;
    }
    if (submit)
        submit->setEnabled(true);
    if (error) {
        error->setText(refused);
        error->show();
    }
    if (field) {
        field->selectAll();
        field->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace quillora::widgets
