#pragma once

#include "core/state/stream.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace quillora::auth {

// What the signed-in state reads of the user's own `person` rows in the local database. The callers check that
// the database is open.

// The id of the user's person row; none before it arrives.
QCoro::Task<std::optional<QString>> personIdOf(QString userId);
// The same, live: none until the row arrives, then its id.
state::Stream<std::optional<QString>> watchPersonId(QString userId);

// The user's own name as `schoolId` records it (their row as a member of that school first); none while the row
// is missing or the name blank. Live.
state::Stream<std::optional<QString>> watchOwnName(QString userId, QString schoolId);

// Whether the school has an active proprietor other than the user (one without a sign-in account counts). Live.
state::Stream<bool> watchOtherProprietor(QString schoolId, QString userId);

} // namespace quillora::auth
