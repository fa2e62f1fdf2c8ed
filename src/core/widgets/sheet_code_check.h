#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>

namespace quillora::widgets {

class AppSheet;

// The object names of a sheet's code field, its error line and the button that sends the code.
struct SheetCodeParts {
    QString field;
    QString error;
    QString submit;
};

// Sends the code typed in `sheet` to `verify`: the sheet closes with true when it is accepted; otherwise the button
// comes back, the error line shows `refused` and the code is selected for typing again.
QCoro::Task<> checkSheetCode(
    QPointer<AppSheet> sheet, SheetCodeParts parts, std::function<QCoro::Task<>(QString code)> verify, QString refused);

} // namespace quillora::widgets
