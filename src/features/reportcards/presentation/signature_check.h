#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace quillora::reportcards {

// Before a signing step ("sign_vp", "sign_principal"; any other action passes): whether the signer has a saved
// signature profile, which every card they sign prints and its release needs. Without one it says so where the
// signing was asked, offers the signer's signature sheet, and answers false: nothing is to be signed. A profile
// that cannot be read (no connection) or a signer not known yet holds nothing back.
QCoro::Task<bool> readyToSign(QWidget* context, QString action, std::optional<QString> personId, QString schoolId);

} // namespace quillora::reportcards
