// The school profile's, its editor's and the recycle bin's texts that take values.

#include "l10n/app_localizations.h"
#include "l10n/message_rendering.h"

namespace quillora::l10n {

using detail::MergedTemplates;
using detail::PluralTemplates;

QString AppLocalizations::schoolProfileUpdateFailed(const MessageValue& error) const
{
    // The reason follows the colon in the caller's words. This text does not say what was being
    // updated, whereas schoolProfileSaveFailed names the profile.
    return render(MergedTemplates(u"Could not update: {0}", u"Mise à jour impossible : {0}", {error}));
}

QString AppLocalizations::schoolProfileSaveFailed(const MessageValue& error) const
{
    return render(MergedTemplates(u"Could not save the school profile: {0}",
        u"Impossible d'enregistrer le profil de l'établissement : {0}", {error}));
}

QString AppLocalizations::binDeletedOn(const MessageValue& when) const
{
    // The value should be a date, because the French text puts "le" before it.
    return render(MergedTemplates(u"Deleted {0}", u"Supprimé le {0}", {when}));
}

QString AppLocalizations::binRestoreTitle(const MessageValue& title) const
{
    // The title is set without quotation marks, and the French question mark brings its own space.
    return render(MergedTemplates(u"Restore {0}?", u"Restaurer {0} ?", {title}));
}

QString AppLocalizations::binRestoreBody(const MessageValue& records) const
{
    // The count decides the whole sentence, as verb and pronoun change with it: 1 gives "1 record
    // comes back as it was" and 4 gives "4 records come back as they were".
    return render(PluralTemplates(records.toInt(),
        {.one = u"1 record comes back as it was when deleted.",
            .other = u"{0} records come back as they were when deleted."},
        {.one = u"1 élément revient tel qu'il était lors de la suppression.",
            .other = u"{0} éléments reviennent tels qu'ils étaient lors de la suppression."}));
}

QString AppLocalizations::binRestored(const MessageValue& restored) const
{
    // The value moves from the end in English to the start in French. Placeholders are matched by
    // number, so each language can keep its own word order.
    return render(MergedTemplates(u"Restored {0}.", u"{0} restauré(s).", {restored}));
}

} // namespace quillora::l10n
