// The settings page's and the school settings cards' messages that take values.

#include "l10n/app_localizations.h"
#include "l10n/message_rendering.h"

namespace quillora::l10n {

using detail::MergedTemplates;

QString AppLocalizations::settingsSchoolLanguageFailed(const MessageValue& error) const
{
    return render(MergedTemplates(u"Could not update the school language: {0}",
        u"Impossible de mettre à jour la langue de l'école : {0}", {error}));
}

QString AppLocalizations::legalLastUpdated(const MessageValue& date) const
{
    return render(MergedTemplates(u"Last updated {0}", u"Mise à jour du {0}", {date}));
}

} // namespace quillora::l10n
