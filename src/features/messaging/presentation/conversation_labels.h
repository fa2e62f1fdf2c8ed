#pragma once

#include "features/messaging/domain/conversation_kind.h"

#include <QString>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::messaging {

// The label of a kind of conversation: "Direct message", "Group", "Whole school", "Staff", "Class", "Organization".
QString kindLabel(const l10n::AppLocalizations& l10n, ConversationKind kind);
// A conversation's or invitation's title, or the label of its kind when it has none.
QString displayTitle(const l10n::AppLocalizations& l10n, const QString& title, ConversationKind kind);

} // namespace quillora::messaging
