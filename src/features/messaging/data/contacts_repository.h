#pragma once

#include "features/messaging/data/messaging_repository.h"
#include "features/messaging/domain/contact.h"

#include <QCoro/QCoroTask>

namespace quillora::messaging {

// The people and pupils of a school the caller may open a conversation with, by the opening rule over the
// local database. Holds no state; database errors rise to the caller.
class ContactsRepository {
public:
    // Empty before the local database is open and for a caller who is nobody in the school.
    QCoro::Task<QList<Contact>> contacts(OptionalId personId, OptionalId studentId, QString schoolId) const;
};

} // namespace quillora::messaging
