/*
 * Turns a conversation's kind into localized text and uses that text as the title when there is
 * none.
 */
#include "features/messaging/presentation/conversation_labels.h"

#include "l10n/app_localizations.h"

namespace quillora::messaging {

QString kindLabel(const l10n::AppLocalizations& l10n, ConversationKind kind)
{
    switch (kind) {
    case ConversationKind::group:
        return l10n.messagesKindGroup();
    case ConversationKind::school:
        return l10n.messagesKindSchool();
    case ConversationKind::staff:
        return l10n.messagesKindStaff();
    case ConversationKind::classGroup:
        return l10n.messagesKindClass();
    case ConversationKind::organization:
        return l10n.messagesKindOrganization();
    case ConversationKind::direct:
        break;
    }
    // Direct leaves the switch by its break, so this label also serves a value outside the
    // enumerators.
    return l10n.messagesKindDirect();
}

QString displayTitle(const l10n::AppLocalizations& l10n, const QString& title, ConversationKind kind)
{
    // The test does not trim; conversationTitle already turns a title of blanks only into the
    // empty text.
    return title.isEmpty() ? kindLabel(l10n, kind) : title;
}

} // namespace quillora::messaging
