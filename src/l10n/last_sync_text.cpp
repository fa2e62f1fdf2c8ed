/*
 * Words the age of the last sync, from the finest unit that fits to a full local date.
 */
#include "l10n/last_sync_text.h"

#include "l10n/app_localizations.h"

#include <QDateTime>

namespace quillora::l10n {

QString lastSyncedText(const AppLocalizations& texts, const QDateTime& at, const QDateTime& now)
{
    // A sync time later than `now` gives a negative number and so reads as "just now". The
    // divisions round down: 3599 seconds are 59 minutes.
    const qint64 seconds = at.secsTo(now);
    if (seconds < 60)
        return texts.syncLastSyncedJustNow();
    if (seconds < 60 * 60)
        return texts.syncLastSyncedMinutesAgo(int(seconds / 60));
    if (seconds < 24 * 60 * 60)
        return texts.syncLastSyncedHoursAgo(int(seconds / 3600));
    return texts.syncLastSynced(at.toLocalTime().toString(u"yyyy-MM-dd HH:mm"));
}

} // namespace quillora::l10n
