#pragma once

#include "features/profile/domain/mfa_factor.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

namespace quillora::profile {

// Checks a typed code against the new factor; throws when the service refuses it.
using VerifyCode = std::function<QCoro::Task<>(QString code)>;

// The setup of a new authenticator factor: the QR code of its provisioning address and its setup key (with a copy
// button), and the code field. Save sends the trimmed code as typed; a refusal keeps the sheet open with the
// rejection text. Closes only through its buttons: true once a code was accepted, false for Cancel.
QCoro::Task<bool> showMfaSetupSheet(QWidget* context, MfaEnrollment enrollment, VerifyCode verify);

} // namespace quillora::profile
