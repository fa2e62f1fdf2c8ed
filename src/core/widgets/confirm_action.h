#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

namespace quillora::widgets {

struct ConfirmOptions {
    QString confirmLabel; // empty: "Confirm"
    bool destructive = false; // the confirm button in the error colours
};

// Asks a yes/no question in an app sheet: true when the user confirmed, false for Cancel and for any
// dismissal.
QCoro::Task<bool> confirmAction(QWidget* context, QString message, QString title, ConfirmOptions options = {});

} // namespace quillora::widgets
