// The update banner's texts with the version it offers.

#include "l10n/app_localizations.h"
#include "l10n/message_rendering.h"

namespace quillora::l10n {

using detail::JoinedTemplates;

QString AppLocalizations::updateReadyBody(const MessageValue& version) const
{
    // The version is the one on offer, not the one running. The wording leaves the moment of
    // updating to the user.
    return render(JoinedTemplates(u"Version {0} is ready. You can keep working and update when it suits you.",
        u"La version {0} est prête. Vous pouvez continuer à travailler et mettre à jour quand cela vous convient.",
        {version}));
}

QString AppLocalizations::updateUnsupportedBody(const MessageValue& version) const
{
    // Here the update is required, unlike in updateReadyBody. "This version" means the running
    // one, while the value is the version to install; passing the running version would tell users
    // to install what they already have.
    return render(
        JoinedTemplates(u"This version is no longer supported. Update to version {0} to continue using Quillora.",
            u"Cette version n'est plus prise en charge. Installez la version {0} pour continuer à utiliser Quillora.",
            {version}));
}

} // namespace quillora::l10n
