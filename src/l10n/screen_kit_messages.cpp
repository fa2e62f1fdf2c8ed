// The screen kit's messages that take values: the typed confirmation of a delete, the limit of the elective
// subjects and the sort line of lists.

#include "l10n/app_localizations.h"
#include "l10n/message_rendering.h"

namespace quillora::l10n {

using detail::MergedTemplates;

QString AppLocalizations::recordTypeToConfirm(const MessageValue& name) const
{
    return render(MergedTemplates(u"Type {0} to confirm", u"Saisissez {0} pour confirmer", {name}));
}

QString AppLocalizations::subjectChoiceUpTo(const MessageValue& maximum) const
{
    return render(MergedTemplates(u"Choose up to {0}", u"Choisissez-en jusqu'à {0}", {maximum}));
}

QString AppLocalizations::tableSortedBy(const MessageValue& column) const
{
    return render(MergedTemplates(u"Sorted by {0}", u"Trié par {0}", {column}));
}

} // namespace quillora::l10n
