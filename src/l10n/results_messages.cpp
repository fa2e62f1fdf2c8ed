// The messages with a number of the dashboard's missing-marks card.

#include "l10n/app_localizations.h"
#include "l10n/message_rendering.h"

namespace quillora::l10n {

using detail::MergedTemplates;

QString AppLocalizations::missingMarksCardCount(const MessageValue& rows) const
{
    // The number counts pairs of a class and a subject, not marks or pupils: one subject with gaps
    // in two classes counts twice.
    return render(MergedTemplates(u"{0} class subjects have missing marks this term",
        u"{0} matières de classe ont des notes manquantes ce trimestre", {rows}));
}

QString AppLocalizations::missingMarksCardLocked(const MessageValue& locked) const
{
    // "Of them" points back to the line from missingMarksCardCount, so this text makes sense only
    // beside it, with a number no larger than that one.
    return render(
        MergedTemplates(u"{0} of them are already locked", u"{0} d'entre elles sont déjà verrouillées", {locked}));
}

} // namespace quillora::l10n
