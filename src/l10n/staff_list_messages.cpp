// The staff list, staff registration and the staff sign-up details: the messages that take values or have no
// key of their own in the message table.

#include "l10n/app_localizations.h"
#include "l10n/message_rendering.h"

namespace quillora::l10n {

using detail::JoinedTemplates;
using detail::MergedTemplates;
using detail::PluralTemplates;

QString AppLocalizations::staffCredentialsHandOver(const MessageValue& name) const
{
    return render(MergedTemplates(u"Give these details to {0}. They create their own account with the school code and "
                                  u"their staff code - no password is issued here.",
        u"Remettez ces informations à {0}. La personne crée elle-même son compte avec le code de l'établissement et "
        u"son code du personnel : aucun mot de passe n'est généré ici.",
        {name}));
}

QString AppLocalizations::staffOnStaffCount(int count) const
{
    return render(PluralTemplates(count, {.one = u"{0} on staff", .other = u"{0} on staff"},
        {.one = u"{0} membre du personnel", .other = u"{0} membres du personnel"}));
}

QString AppLocalizations::staffRemovedButton(const MessageValue& count) const
{
    return render(MergedTemplates(u"Removed staff ({0})", u"Personnel retiré ({0})", {count}));
}

QString AppLocalizations::staffBackOnStaff(const MessageValue& name) const
{
    return render(JoinedTemplates(u"{0} is back on the staff.", u"{0} fait de nouveau partie du personnel.", {name}));
}

} // namespace quillora::l10n
