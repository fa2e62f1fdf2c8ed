/*
 * Sorts contacts in place, active ones before passive ones, then by name ignoring case; equal
 * entries keep their earlier order.
 */
#include "features/messaging/domain/contact.h"

#include <algorithm>

namespace quillora::messaging {

void sortContacts(QList<Contact>& contacts)
{
    std::stable_sort(contacts.begin(), contacts.end(), [](const Contact& a, const Contact& b) {
        if (a.isPassive() != b.isPassive())
            return !a.isPassive();
        return a.participant.fullName.toLower() < b.participant.fullName.toLower();
    });
}

} // namespace quillora::messaging
