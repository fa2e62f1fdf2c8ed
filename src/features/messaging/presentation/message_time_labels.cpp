/*
 * Turns message times and sender roles into localized text. The heading and timestamp labels share
 * one scheme: they count calendar days between the time and now, then choose a word, a weekday or
 * a date. The last-seen label instead measures elapsed seconds and hands the longer spans to those
 * two. The caller passes now in, so labels built with the same value agree with each other.
 */
#include "features/messaging/presentation/message_time_labels.h"

#include "features/auth/domain/role_names.h"
#include "l10n/app_localizations.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace quillora::messaging {

namespace {

QLocale interfaceLocale(const l10n::AppLocalizations& l10n)
{
    return QLocale(l10n.localeName());
}

// Whole days from the time's local midnight to today's, toward zero.
qint64 dayDifference(const QDateTime& time, const QDateTime& now)
{
    // Calendar dates count, not elapsed hours: 23:50 to 00:10 the next morning is one day, though
    // just 20 minutes passed.
    return time.date().daysTo(now.date());
}

QString numericDate(const QLocale& locale, const QDate& date)
{
    // French and English use fixed patterns with a four-digit year; other languages take the
    // locale's own short format.
    if (locale.language() == QLocale::French)
        return locale.toString(date, u"dd/MM/yyyy"_s);
    if (locale.language() == QLocale::English)
        return locale.toString(date, u"M/d/yyyy"_s);
    return locale.toString(date, QLocale::ShortFormat);
}

QString longDate(const QLocale& locale, const QDate& date)
{
    return locale.toString(date, locale.language() == QLocale::French ? u"d MMMM yyyy"_s : u"MMMM d, yyyy"_s);
}

} // namespace

bool startsNewDay(const std::optional<QDateTime>& previous, const QDateTime& current)
{
    return !previous || previous->date() != current.date();
}

QString bubbleTime(const l10n::AppLocalizations& l10n, const QDateTime& time)
{
    return interfaceLocale(l10n).toString(time.time(), u"HH:mm"_s);
}

QString shortTimestamp(const l10n::AppLocalizations& l10n, const QDateTime& time, const QDateTime& now)
{
    const qint64 days = dayDifference(time, now);
    if (days == 0)
        return bubbleTime(l10n, time);
    if (days == 1)
        return l10n.messagesYesterday();
    const QLocale locale = interfaceLocale(l10n);
    // Seven days back falls on today's weekday, so a weekday name would be ambiguous from there on
    // and the date takes over.
    if (days > 6)
        return numericDate(locale, time.date());
    return locale.dayName(time.date().dayOfWeek(), QLocale::ShortFormat);
}

QString dayHeading(const l10n::AppLocalizations& l10n, const QDateTime& time, const QDateTime& now)
{
    const qint64 days = dayDifference(time, now);
    if (days == 0)
        return l10n.messagesToday();
    if (days == 1)
        return l10n.messagesYesterday();
    const QLocale locale = interfaceLocale(l10n);
    if (days > 6)
        return longDate(locale, time.date());
    return locale.dayName(time.date().dayOfWeek(), QLocale::LongFormat);
}

std::optional<QString> lastSeenLabel(
    const l10n::AppLocalizations& l10n, const std::optional<QDateTime>& time, const QDateTime& now)
{
    if (!time)
        return std::nullopt;
    // Integer division drops the remainder: 119 seconds is 1 minute and still online, 120 seconds
    // is 2. A time ahead of now gives a negative count and is online too.
    const qint64 seconds = time->secsTo(now);
    const qint64 minutes = seconds / 60;
    if (minutes < 2)
        return l10n.messagesOnline();
    if (minutes < 60)
        return l10n.messagesLastSeenMinutes(int(minutes));
    // Within 24 hours the date may still have changed: seen at 20:00 and read at 09:00, the inner
    // label is "Yesterday" instead of a clock time.
    if (seconds / 3600 < 24)
        return l10n.messagesLastSeenAt(shortTimestamp(l10n, *time, now));
    // Elapsed and calendar days can differ here too: Monday 23:00 to the next Monday 01:00 is
    // under seven full days but seven dates apart, so dayHeading gives the long date.
    if (seconds / 86400 < 7)
        return l10n.messagesLastSeenDay(dayHeading(l10n, *time, now));
    return std::nullopt;
}

} // namespace quillora::messaging

namespace quillora::messaging {

QString senderRoleLabel(const l10n::AppLocalizations& l10n, const QString& role)
{
    // The pupil's code is handled before the lookup of role names; a role without a name there
    // gets the general member label.
    if (role == u"student")
        return l10n.messagesRoleStudent();
    return auth::roleName(l10n, role).value_or(l10n.roleNameMember());
}

} // namespace quillora::messaging
