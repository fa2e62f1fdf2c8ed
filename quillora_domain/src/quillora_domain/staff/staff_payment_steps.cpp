/*
 * Rules for moving a staff payment between statuses, computed from role codes and status texts
 * alone. The role checks build on one another, starting from headRoles, and paymentStep combines
 * them. For a real change it tests the role before the current status, so wrongStatus is returned
 * just to callers who may take the step.
 */
#include "quillora_domain/staff/staff_payment_steps.h"

#include "quillora_domain/staff/staff_roles.h"

using namespace Qt::StringLiterals;

namespace quillora::domain::staff {

bool mayApproveStaffPayment(const QStringList& roles)
{
    return holdsAny(roles, headRoles());
}

bool mayRequestStaffPayment(const QStringList& roles)
{
    return mayApproveStaffPayment(roles) || roles.contains(u"accountant"_s);
}

bool mayPayStaffPayment(const QStringList& roles)
{
    return mayRequestStaffPayment(roles);
}

PaymentStep paymentStep(const QStringList& roles, const std::optional<QString>& from, const QString& to)
{
    // Stands before the role checks, so an unchanged status is allowed even to a caller without
    // roles.
    if (from && *from == to)
        return PaymentStep::allowed;
    const bool decides = to == kPaymentApproved || to == kPaymentRejected;
    const bool pays = to == kPaymentPaid;
    if (!from)
        return to == kPaymentRequested && mayRequestStaffPayment(roles) ? PaymentStep::allowed
                                                                        : PaymentStep::notPermitted;
    // The last condition refuses any other target, such as a return to requested, whatever the
    // roles.
    if ((decides && !mayApproveStaffPayment(roles)) || (pays && !mayPayStaffPayment(roles)) || (!decides && !pays))
        return PaymentStep::notPermitted;
    const QString& startsFrom = decides ? kPaymentRequested : kPaymentApproved;
    // For example, an accountant moving a rejected payment to paid gets wrongStatus, since paid
    // starts from approved.
    return *from == startsFrom ? PaymentStep::allowed : PaymentStep::wrongStatus;
}

} // namespace quillora::domain::staff
