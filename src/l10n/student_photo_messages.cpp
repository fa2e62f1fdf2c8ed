// The messages of a pupil's photo that take the error's text.

#include "l10n/app_localizations.h"
#include "l10n/message_rendering.h"

namespace quillora::l10n {

using detail::MergedTemplates;

QString AppLocalizations::studentPhotoUploadFailed(const MessageValue& error) const
{
    return render(MergedTemplates(u"Upload failed: {0}", u"Échec du téléversement : {0}", {error}));
}

QString AppLocalizations::studentPhotoSaveFailed(const MessageValue& error) const
{
    return render(
        MergedTemplates(u"Could not save the photo: {0}", u"Impossible d'enregistrer la photo : {0}", {error}));
}

} // namespace quillora::l10n
