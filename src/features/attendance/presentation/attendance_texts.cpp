/*
 * Builds the two register labels by joining a localized word, a space and the number, so the
 * wording itself stays in the localization class.
 */
#include "features/attendance/presentation/attendance_texts.h"

#include "l10n/app_localizations.h"

using namespace Qt::StringLiterals;

namespace quillora::attendance {

QString totalCountText(const l10n::AppLocalizations& texts, int pupils)
{
    return texts.overviewTotal() + u' ' + QString::number(pupils);
}

QString periodText(const l10n::AppLocalizations& texts, int period)
{
    return texts.classAttPickPeriod() + u' ' + QString::number(period);
}

} // namespace quillora::attendance
