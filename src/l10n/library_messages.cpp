// The messages of the learning library that take a title, a list of authors or an error's text.

#include "l10n/app_localizations.h"
#include "l10n/message_rendering.h"

namespace quillora::l10n {

using detail::MergedTemplates;

QString AppLocalizations::materialSheetByAuthors(const MessageValue& authors) const
{
    // Starts in lower case, as a phrase to follow other text; several authors share the one slot
    // and arrive as one text.
    return render(MergedTemplates(u"by {0}", u"par {0}", {authors}));
}

QString AppLocalizations::materialSheetRemoveBody(const MessageValue& title) const
{
    // The quotation marks belong to the templates and differ by language, so the title is passed
    // bare.
    return render(MergedTemplates(
        u"\"{0}\" will be removed from the library.", u"« {0} » sera retiré de la bibliothèque.", {title}));
}

QString AppLocalizations::materialSheetRemoveFailed(const MessageValue& error) const
{
    // The error's text is inserted as it comes and not translated, so a French label can precede
    // an English error.
    return render(MergedTemplates(u"Remove failed: {0}", u"Échec de la suppression : {0}", {error}));
}

QString AppLocalizations::libraryUploadFailed(const MessageValue& error) const
{
    return render(MergedTemplates(u"Upload failed: {0}", u"Échec du téléversement : {0}", {error}));
}

QString AppLocalizations::libraryReviewLoadError(const MessageValue& error) const
{
    return render(MergedTemplates(u"Could not load: {0}", u"Chargement impossible : {0}", {error}));
}

QString AppLocalizations::libraryReviewActionFailed(const MessageValue& error) const
{
    // The most general of the failure texts: it does not say which action failed, so the error's
    // text has to make that clear.
    return render(MergedTemplates(u"Failed: {0}", u"Échec : {0}", {error}));
}

} // namespace quillora::l10n
