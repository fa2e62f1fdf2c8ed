#pragma once

#include "features/messaging/domain/messaging_values.h"

#include <QStringList>

#include <optional>

namespace quillora::messaging {

// One person or pupil the caller may open a conversation with.
struct Contact {
    Participant participant;
    QStringList roles; // role codes at the school; empty for a pupil
    std::optional<QString> className; // a pupil's current class
    bool isGuardian = false;

    // Without an account nobody receives what is written to them.
    bool isPassive() const { return !participant.hasAccount; }
    bool operator==(const Contact&) const = default;
};

// Contacts with an account first, then by name compared in lower case.
void sortContacts(QList<Contact>& contacts);

} // namespace quillora::messaging
