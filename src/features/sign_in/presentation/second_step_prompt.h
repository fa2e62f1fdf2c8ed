#pragma once

#include "features/sign_in/presentation/sign_in_port.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

namespace quillora::sign_in {

// Asks for the authenticator code after a password was accepted for an account with two-step sign-in. Sign in
// sends the code; a refusal keeps the prompt open with the rejection text. Closes only through its buttons: true
// once the code was accepted, false for Cancel.
QCoro::Task<bool> askSecondStep(QWidget* context, SecondStepCall verify);

} // namespace quillora::sign_in
