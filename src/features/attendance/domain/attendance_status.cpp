/*
 * Turns status codes into what a register needs from them: a complete list of pupils with a
 * default for the unmarked, labels in the language of the given texts, and an attendance
 * percentage.
 */
#include "features/attendance/domain/attendance_status.h"

#include "l10n/app_localizations.h"

#include <QSet>

#include <cmath>

using namespace Qt::StringLiterals;

namespace quillora::attendance {

Register registerFor(const QMap<QString, QString>& marked, const QStringList& pupils, MarkingMode mode)
{
    const QString unmarked = mode == MarkingMode::markAbsentees ? u"present"_s : u"absent"_s;
    Register completed;
    completed.reserve(pupils.size());
    QSet<QString> seen;
    for (const QString& pupil : pupils) {
        // The first mention fixes the place: pupils a, b, a with b marked late give a present, b
        // late in markAbsentees mode.
        if (seen.contains(pupil))
            continue;
        seen.insert(pupil);
        completed.append({pupil, marked.value(pupil, unmarked)});
    }
    return completed;
}

// An empty optional equals none of the codes, so it falls through to the last line just as unknown
// text does.
QString attendanceStatusLabel(const l10n::AppLocalizations& texts, const std::optional<QString>& status)
{
    if (status == u"present")
        return texts.attendanceStatusPresent();
    if (status == u"absent")
        return texts.attendanceStatusAbsent();
    if (status == u"late")
        return texts.attendanceStatusLate();
    if (status == u"excused")
        return texts.attendanceStatusExcused();
    return texts.attendanceStatusNotMarked();
}

QString attendanceStatusLetter(const l10n::AppLocalizations& texts, const QString& status)
{
    if (status == u"present")
        return texts.attendanceShortPresent();
    if (status == u"absent")
        return texts.attendanceShortAbsent();
    if (status == u"late")
        return texts.attendanceShortLate();
    if (status == u"excused")
        return texts.attendanceShortExcused();
    return {};
}

int attendanceRate(int present, int late, int total)
{
    if (total == 0)
        return 0;
    // Late counts as attended: 6 present and 1 late of 8 give 87.5, so 88. The sum becomes a
    // double first, as whole-number division would cut the fraction off.
    return int(std::lround(double(present + late) * 100.0 / double(total)));
}

} // namespace quillora::attendance
