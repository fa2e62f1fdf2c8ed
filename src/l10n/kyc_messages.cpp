// The verification page's messages that take values.

#include "l10n/app_localizations.h"
#include "l10n/message_rendering.h"

namespace quillora::l10n {

using detail::MergedTemplates;

QString AppLocalizations::kycReturnedForChanges(const MessageValue& reason) const
{
    // The reason is the last thing in both templates, so the bilingual form can join the two
    // labels and show the reason once.
    return render(MergedTemplates(u"Returned for changes: {0}", u"Renvoyé pour modifications : {0}", {reason}));
}

QString AppLocalizations::kycStillRequired(const MessageValue& items) const
{
    // There is one slot for all the items, so several items have to arrive already joined into one
    // text.
    return render(MergedTemplates(u"Still required: {0}", u"Encore requis : {0}", {items}));
}

QString AppLocalizations::kycDocOptional(const MessageValue& kind) const
{
    // The slot comes first, so this is not a label-and-value pair and the kind is repeated in the
    // bilingual form: "Logo (optional) / Logo (facultatif)".
    return render(MergedTemplates(u"{0} (optional)", u"{0} (facultatif)", {kind}));
}

QString AppLocalizations::kycSaveFailed(const MessageValue& error) const
{
    return render(MergedTemplates(u"Could not save: {0}", u"Enregistrement impossible : {0}", {error}));
}

QString AppLocalizations::kycSubmitFailed(const MessageValue& error) const
{
    return render(MergedTemplates(u"Could not submit: {0}", u"Soumission impossible : {0}", {error}));
}

QString AppLocalizations::kycUploaded(const MessageValue& fileName) const
{
    // The file name ends the English sentence but opens the French one; the full stop after it
    // belongs to the template.
    return render(MergedTemplates(u"Uploaded {0}.", u"{0} téléversé.", {fileName}));
}

QString AppLocalizations::kycPendingBody(const MessageValue& schoolName) const
{
    // The school's name fills the one slot at the start; both texts are far over 60 units and so
    // take a line each in the bilingual form.
    return render(MergedTemplates(u"{0} has been submitted for verification. A super-admin will review your details "
                                  u"and documents. The rest of the app unlocks once approved.",
        u"{0} a été soumis pour vérification. Un super-administrateur examinera vos informations et vos documents. "
        u"Le reste de l'application se débloque après approbation.",
        {schoolName}));
}

} // namespace quillora::l10n
