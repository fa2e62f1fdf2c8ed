#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The workflow of a staff payment, decided the same way by the screens and by quillora-backend: a pay clerk
// (accountant, principal or proprietor) requests it, a head (principal or proprietor) approves or rejects it, and
// a pay clerk records an approved payment as paid. "rejected" and "paid" are final.
namespace quillora::domain::staff {

inline const QString kPaymentRequested = QStringLiteral("requested");
inline const QString kPaymentApproved = QStringLiteral("approved");
inline const QString kPaymentRejected = QStringLiteral("rejected");
inline const QString kPaymentPaid = QStringLiteral("paid");

// May request a payment: accountant, principal or proprietor.
bool mayRequestStaffPayment(const QStringList& roles);
// May approve or reject a requested payment: principal or proprietor.
bool mayApproveStaffPayment(const QStringList& roles);
// May record an approved payment as paid: accountant, principal or proprietor.
bool mayPayStaffPayment(const QStringList& roles);

enum class PaymentStep {
    allowed,
    notPermitted, // no step of the caller's roles leads there
    wrongStatus, // the caller may take the step, but the payment is not at its starting status (any more)
};

// Whether a holder of `roles` may move a payment from `from` (none: a new payment) to `to`. Keeping the status
// is no step and is allowed.
PaymentStep paymentStep(const QStringList& roles, const std::optional<QString>& from, const QString& to);

} // namespace quillora::domain::staff
