// The dashboard's greeting and the new school's hand-over card.

#include "l10n/app_localizations.h"
#include "l10n/message_rendering.h"

namespace quillora::l10n {

using detail::MergedTemplates;

QString AppLocalizations::dashboardWelcome(const MessageValue& name) const
{
    return render(MergedTemplates(u"Welcome, {0}", u"Bienvenue, {0}", {name}));
}

QString AppLocalizations::dashboardHandoverBody(const MessageValue& principalName) const
{
    // The name opens both sentences, so it is passed as it should read at the start of a line.
    // Each text is well over 60 units, which puts the bilingual form on two lines.
    return render(MergedTemplates(u"{0} does not have an account yet, and cannot be given one: they create it "
                                  u"themselves. Pass on the two codes below.",
        u"{0} n'a pas encore de compte et ne peut pas en recevoir un : la personne le crée elle-même. "
        u"Transmettez-lui les deux codes ci-dessous.",
        {principalName}));
}

QString AppLocalizations::dashboardSchoolCode(const MessageValue& code) const
{
    // Both templates are a short label that ends with slot 0, so the bilingual form joins the
    // labels and prints the code once: "School code / Code de l'école: X12". Words added after the
    // slot would end that merging.
    return render(MergedTemplates(u"School code: {0}", u"Code de l'école : {0}", {code}));
}

QString AppLocalizations::dashboardSchoolNumber(const MessageValue& number) const
{
    return render(MergedTemplates(u"School number: {0}", u"Numéro de l'école : {0}", {number}));
}

QString AppLocalizations::dashboardDomain(const MessageValue& domain) const
{
    return render(MergedTemplates(u"Domain: {0}", u"Domaine : {0}", {domain}));
}

} // namespace quillora::l10n
