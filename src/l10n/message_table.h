#pragma once

// The texts of the message table, compiled in by the generator (message_table.cpp in the build folder).

#include "l10n/app_localization_messages.h"

#include <QLatin1String>
#include <QString>

namespace quillora::l10n::detail {

// The key's English text; the string shares the compiled-in data, nothing is copied.
QString englishText(MessageKey key);
// The key's French text.
QString frenchText(MessageKey key);
// The key's name, which is also the name of its getter.
QLatin1String keyName(MessageKey key);

} // namespace quillora::l10n::detail
