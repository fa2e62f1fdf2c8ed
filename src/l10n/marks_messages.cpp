// The mark sheet's banners, remark and reopen sheets and fill prompt, shown on screen only.

#include "l10n/app_localizations.h"
#include "l10n/message_rendering.h"

namespace quillora::l10n {

using detail::MergedTemplates;

QString AppLocalizations::gradesLockedBanner(const MessageValue& names) const
{
    // The verb agrees with "Marks" and "notes", not with the names, so the sentence is right for
    // one sequence and for several.
    return render(MergedTemplates(u"Marks for {0} are locked: the entry window has closed.",
        u"Les notes de {0} sont verrouillées : la période de saisie est terminée.", {names}));
}

QString AppLocalizations::gradesNotYetOpenBanner(const MessageValue& names) const
{
    // The number of names is not known here: English leaves the verb out and French writes
    // "ouverte(s)", so both fit one name or many.
    return render(MergedTemplates(u"{0} not open for marks yet.", u"{0} pas encore ouverte(s) à la saisie.", {names}));
}

QString AppLocalizations::gradesRemarkTitle(const MessageValue& pupil) const
{
    return render(MergedTemplates(u"Remark · {0}", u"Remarque · {0}", {pupil}));
}

QString AppLocalizations::gradesRemarkFieldLabel(const MessageValue& column) const
{
    // The column comes first in English and last in French, which is why the whole phrase is a
    // template and not a word added to the name.
    return render(MergedTemplates(u"{0} remark", u"Remarque - {0}", {column}));
}

QString AppLocalizations::gradesReopenTitle(const MessageValue& sequence) const
{
    return render(MergedTemplates(
        u"Reopen {0} for this class and subject", u"Rouvrir {0} pour cette classe et cette matière", {sequence}));
}

QString AppLocalizations::gradesReopenedUntil(const MessageValue& date) const
{
    // The date is printed as passed, so the caller settles its format.
    return render(MergedTemplates(u"Marks reopened until {0}", u"Saisie rouverte jusqu'au {0}", {date}));
}

QString AppLocalizations::gradesFillValueLabel(const MessageValue& maximum) const
{
    // Only the braced 0 is a slot; the one before the dots is the literal lower bound. A maximum
    // of 20 gives "Value (0..20)".
    return render(MergedTemplates(u"Value (0..{0})", u"Valeur (0..{0})", {maximum}));
}

} // namespace quillora::l10n
