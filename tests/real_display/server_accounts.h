#pragma once

#include "programs.h"

#include <QJsonObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace quillora::session {
class BackendClient;
}

namespace quillora::testing {

// A backend client of the session's server signed in as the account.
QCoro::Task<std::shared_ptr<session::BackendClient>> signedIn(QString url, QString key, DemoAccount account);

// The pupil's card record as the account reads it from the server (status and file), none when it reads none.
QCoro::Task<QJsonObject> cardAsSeenBy(std::shared_ptr<session::BackendClient> client, QString studentId);

// The account's own signature profile in the pupil's school, a name to print without pictures, saved on the
// server as the signature sheet saves it: a card is signed only by a signer who has one.
QCoro::Task<> saveOwnSignature(std::shared_ptr<session::BackendClient> client, QString studentId, QString name);

} // namespace quillora::testing
