#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace quillora::staff {

// What the request sheet gives back when "Request payment" closed it: the texts as typed.
struct PaymentRequestInput {
    QString amount;
    QString period;
    QString note;
};

// "Pay {name}": the amount (prefilled, focused), the period and an optional note, with Cancel and "Request
// payment". None when cancelled or dismissed.
QCoro::Task<std::optional<PaymentRequestInput>> askPaymentRequest(QWidget* context, QString name, QString amount);

// What the mark-paid sheet gives back: the method code and the reference as typed.
struct PaymentRecordInput {
    QString method;
    QString reference;
};

// "Pay {name}": the amount line, the method (bank transfer first) and an optional reference, with Cancel and
// "Mark paid". None when cancelled or dismissed.
QCoro::Task<std::optional<PaymentRecordInput>> askPaymentRecord(QWidget* context, QString name, QString amountText);

// The amount typed in the request sheet: a decimal number above 0 once trimmed, else none.
std::optional<double> requestedAmount(const QString& typed);

} // namespace quillora::staff
