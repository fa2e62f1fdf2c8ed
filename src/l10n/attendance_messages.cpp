// The register's texts with a value.

#include "l10n/app_localizations.h"
#include "l10n/message_rendering.h"

namespace quillora::l10n {

using detail::MergedTemplates;

QString AppLocalizations::attendanceSchoolDayTitle(const MessageValue& date) const
{
    // The French text before the slot is exactly 32 units, the longest label mergeBilingual
    // accepts, so its result shows the date once; a longer label would repeat it.
    return render(MergedTemplates(u"School attendance  ·  {0}", u"Présence de l'établissement  ·  {0}", {date}));
}

QString AppLocalizations::attendanceStatusNotSaved(const MessageValue& error) const
{
    // At 42 units the French label is too long for that, so mergeBilingual repeats the error in
    // each language.
    return render(
        MergedTemplates(u"The change was not saved: {0}", u"La modification n'a pas été enregistrée : {0}", {error}));
}

QString AppLocalizations::classAttMarkTicked(int ticked) const
{
    // Slot 0 takes a label this catalogue has already rendered, so both templates receive the same
    // text.
    return render(MergedTemplates(u"{0} ({1} ticked)", u"{0} ({1} coché·e·s)", {classAttMark(), ticked}));
}

} // namespace quillora::l10n
