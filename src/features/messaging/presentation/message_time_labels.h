#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::messaging {

// The time labels of messaging. Every time is a local date-time already; `now` is the device's clock.

// Whether a message starts a new local day after the previous one (always for the oldest).
bool startsNewDay(const std::optional<QDateTime>& previous, const QDateTime& current);
// The clock time, "14:05".
QString bubbleTime(const l10n::AppLocalizations& l10n, const QDateTime& time);
// The clock time today, "Yesterday", the short weekday within the week, else the numeric date.
QString shortTimestamp(const l10n::AppLocalizations& l10n, const QDateTime& time, const QDateTime& now);
// "Today", "Yesterday", the weekday within the week, else the long date.
QString dayHeading(const l10n::AppLocalizations& l10n, const QDateTime& time, const QDateTime& now);
// "Online" within two minutes, the minutes within the hour, the time within the day, the day within the week; none
// after a week and without a time.
std::optional<QString> lastSeenLabel(
    const l10n::AppLocalizations& l10n, const std::optional<QDateTime>& time, const QDateTime& now);
// "Student" for a pupil, else the role's title.
QString senderRoleLabel(const l10n::AppLocalizations& l10n, const QString& role);

} // namespace quillora::messaging
