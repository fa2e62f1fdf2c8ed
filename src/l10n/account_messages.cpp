// The messages of the own profile, two-step sign-in and the reset codes a school issues that are not plain
// entries of the message table: those that take values, and the two texts of the sign-in's code prompt and the
// picture file dialog.

#include "l10n/app_localizations.h"
#include "l10n/message_rendering.h"

namespace quillora::l10n {

using detail::MergedTemplates;

QString AppLocalizations::pwResetConfirmTitle(const MessageValue& name) const
{
    return render(MergedTemplates(u"Reset the password of {0}?", u"Réinitialiser le mot de passe de {0} ?", {name}));
}

QString AppLocalizations::pwResetConfirmBody(const MessageValue& name) const
{
    return render(
        MergedTemplates(u"You will get a code to hand to {0} in person or by phone. Any earlier code stops working.",
            u"Vous recevrez un code à remettre à {0} en personne ou par téléphone. Tout code précédent cesse de "
            u"fonctionner.",
            {name}));
}

QString AppLocalizations::pwResetCodeTitle(const MessageValue& name) const
{
    return render(MergedTemplates(u"Reset code for {0}", u"Code de réinitialisation pour {0}", {name}));
}

QString AppLocalizations::pwResetValidUntil(const MessageValue& date) const
{
    return render(MergedTemplates(
        u"Valid until {0}. It is shown only now.", u"Valable jusqu'au {0}. Il n'est affiché que maintenant.", {date}));
}

QString AppLocalizations::pwResetNoAccount(const MessageValue& name) const
{
    return render(MergedTemplates(
        u"{0} has not created an account yet, so there is no password to reset. They sign up with their code.",
        u"{0} n'a pas encore créé de compte : il n'y a pas de mot de passe à réinitialiser. Cette personne s'inscrit "
        u"avec son code.",
        {name}));
}

QString AppLocalizations::commonCouldNotComplete(const MessageValue& error) const
{
    return render(MergedTemplates(u"Could not complete that: {0}", u"Impossible de terminer : {0}", {error}));
}

QString AppLocalizations::profilePhotoFileType() const
{
    return render(MergedTemplates(u"Images", u"Images", {}));
}

QString AppLocalizations::securityChallengePrompt() const
{
    return render(MergedTemplates(u"Enter the 6-digit code from your authenticator app to finish signing in.",
        u"Saisissez le code à 6 chiffres de votre application d'authentification pour terminer la connexion.", {}));
}

} // namespace quillora::l10n
