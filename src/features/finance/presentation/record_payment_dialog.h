#pragma once

#include "features/finance/domain/finance_rows.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace quillora::finance {

// What the record-payment dialog closed with: the action chosen and what was entered.
struct PaymentDialogChoice {
    enum class Action { record, collect, exempt };
    Action action = Action::record;
    QString amountText; // as typed, or the exact balance suggested
    QString method = QStringLiteral("cash");
    QString reference;
};

// Which actions the dialog offers besides "Cancel".
struct PaymentDialogActions {
    bool record = false; // "Record": a desk payment
    bool collect = false; // "Collect now": an online payment
    bool exempt = false; // "Lift the fee hold"
};

// The record-payment dialog of one pupil: the amount (the exact balance, changeable), the method and a reference.
// None when cancelled or dismissed.
QCoro::Task<std::optional<PaymentDialogChoice>> showRecordPaymentDialog(
    QWidget* context, StudentBalance balance, PaymentDialogActions actions);

} // namespace quillora::finance
