// The promotion page: the messages that take values or have no key of their own in the message table.

#include "l10n/app_localizations.h"
#include "l10n/message_rendering.h"

namespace quillora::l10n {

using detail::JoinedTemplates;
using detail::MergedTemplates;

QString AppLocalizations::promotionAverageLine(const MessageValue& average) const
{
    return render(MergedTemplates(u"Average {0} / 20", u"Moyenne {0} / 20", {average}));
}

QString AppLocalizations::promotionApproveAllQuestion() const
{
    return render(JoinedTemplates(u"Approve the proposed outcome of every pupil listed? Promoted pupils move to the "
                                  u"next level's class.",
        u"Approuver la décision proposée pour chaque élève de la liste ? Les élèves qui passent vont dans une classe "
        u"du niveau suivant.",
        {}));
}

} // namespace quillora::l10n
