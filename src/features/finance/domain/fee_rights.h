#pragma once

#include <QStringList>

namespace quillora::finance {

// Who may do what with a school's fees, from the role codes of the active membership.

// Setting fees up, publishing and deleting them: the school's principal or proprietor.
bool managesFees(const QStringList& roles);
// Taking a payment at the desk or online: an accountant, the principal or the proprietor.
bool canCollectPayment(const QStringList& roles);
// Lifting or restoring the fee hold on a pupil's results: the principal or an accountant.
bool canGrantFeeExemption(const QStringList& roles);

} // namespace quillora::finance
