#include "features/attendance/presentation/attendance_texts.h"

#include "l10n/app_localizations.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace quillora::attendance {

namespace {

bool french(const l10n::AppLocalizations& texts)
{
    return texts.localeName().startsWith(u"fr"_s);
}

} // namespace

QString totalCountText(const l10n::AppLocalizations& texts, int pupils)
{
    return texts.overviewTotal() + u' ' + QString::number(pupils);
}

QString schoolDayTitle(const l10n::AppLocalizations& texts, const QString& date)
{
    return (french(texts) ? u"Présence de l'établissement  ·  "_s : u"School attendance  ·  "_s) + date;
}

QString statusNotSavedText(const l10n::AppLocalizations& texts, const QString& error)
{
    return (french(texts) ? u"La modification n'a pas été enregistrée : "_s : u"The change was not saved: "_s) + error;
}

QString periodText(const l10n::AppLocalizations& texts, int period)
{
    return texts.classAttPickPeriod() + u' ' + QString::number(period);
}

QString markTickedText(const l10n::AppLocalizations& texts, int ticked)
{
    return texts.classAttMark() + u" ("_s + QString::number(ticked)
        + (french(texts) ? u" coché·e·s)"_s : u" ticked)"_s);
}

QString percentText(double share)
{
    return QString::number(std::lround(share * 100)) + u'%';
}

} // namespace quillora::attendance
