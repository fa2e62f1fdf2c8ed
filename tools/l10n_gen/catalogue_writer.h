#pragma once

#include "message_table_reader.h"

#include <QByteArray>

#include <vector>

namespace quillora::l10n_gen {

// The header with the key enumeration and one getter per key (`l10n/app_localization_messages.h`).
QByteArray writeMessagesHeader(const std::vector<MessageRow>& rows);

// The source with the English and French texts and the key names, indexed by the key enumeration.
QByteArray writeMessageTableSource(const std::vector<MessageRow>& rows);

} // namespace quillora::l10n_gen
