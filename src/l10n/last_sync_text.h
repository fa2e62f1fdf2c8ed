#pragma once

#include <QString>

class QDateTime;

namespace quillora::l10n {

class AppLocalizations;

// The last completed sync `at`, read at `now`, in the language of `texts`: "Last synced: just now", so many minutes
// or hours ago, and from a day on its day and time ("Last synced: 2026-12-17 20:16").
[[nodiscard]] QString lastSyncedText(const AppLocalizations& texts, const QDateTime& at, const QDateTime& now);

} // namespace quillora::l10n
