#pragma once

#include "l10n/app_localizations.h"

#include <QDateTime>
#include <QString>

// The sync texts that carry a value and have no key of their own in the message catalogue, in the language of
// the catalogue at hand (both languages for the bilingual one).
namespace quillora::sync_status {

// "Last synced: 2024-09-02 10:00:00.000", the time in local time.
QString lastSyncedText(const l10n::AppLocalizations& texts, const QDateTime& at);
// "3 waiting to send"
QString waitingToSendText(const l10n::AppLocalizations& texts, int count);
// "2 things could not be saved to the server."
QString notSavedText(const l10n::AppLocalizations& texts, int count);

} // namespace quillora::sync_status
