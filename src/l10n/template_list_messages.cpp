// The report template list's texts with a value: its badges, sheets and the assignment dialog.

#include "l10n/app_localizations.h"
#include "l10n/message_rendering.h"

namespace quillora::l10n {

using detail::JoinedTemplates;
using detail::MergedTemplates;
using detail::PluralTemplates;

QString AppLocalizations::tbPublishedBadge(int version) const
{
    // Only the version number varies; the word for the published state is part of the template.
    return render(MergedTemplates(u"Published, version {0}", u"Publié, version {0}", {version}));
}

QString AppLocalizations::tbRemoveQuestion(const MessageValue& name) const
{
    // The second sentence tells the reader what a removal leaves alone, so it has to stay true of
    // the cards already issued.
    return render(MergedTemplates(u"Remove {0}? Cards already issued keep their layout.",
        u"Retirer {0} ? Les bulletins déjà délivrés gardent leur mise en page.", {name}));
}

QString AppLocalizations::tbUseTitle(const MessageValue& title) const
{
    // The quotation marks belong to the templates, straight ones in English and spaced guillemets
    // in French, so the title is passed without them.
    return render(MergedTemplates(u"Use \"{0}\"", u"Utiliser « {0} »", {title}));
}

QString AppLocalizations::tbSavedForChoices(int choices) const
{
    // "Choix" is the same in singular and plural, so the French forms match, while English changes
    // from "1 choice" to "2 choices".
    return render(PluralTemplates(choices, {.one = u"Saved for 1 choice.", .other = u"Saved for {0} choices."},
        {.one = u"Enregistré pour {0} choix.", .other = u"Enregistré pour {0} choix."}));
}

QString AppLocalizations::tbNothingSaved(const MessageValue& reason) const
{
    // The reason comes after a full stop, so it should be a complete sentence with its own capital
    // and punctuation.
    return render(MergedTemplates(u"Nothing was saved. {0}", u"Rien n'a été enregistré. {0}", {reason}));
}

QString AppLocalizations::tbClassCopyLine(const MessageValue& name) const
{
    // The name is that of the template copied from, and the text warns that the copy has no effect
    // until it is published.
    return render(MergedTemplates(u"A copy of {0} for this class only. It is used once you publish it.",
        u"Une copie de {0} pour cette classe seulement. Elle est utilisée dès sa publication.", {name}));
}

QString AppLocalizations::tbBuiltinName(const MessageValue& english, const MessageValue& french) const
{
    // Both names are passed, but each language's template uses just one: "Term report" and
    // "Bulletin" give the first in English and the second in French. The order of the list is what
    // ties each name to its language.
    return render(JoinedTemplates(u"{0}", u"{1}", {english, french}));
}

} // namespace quillora::l10n
