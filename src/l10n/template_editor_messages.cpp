// The report template editor's texts with a value, shown on screen only.

#include "l10n/app_localizations.h"
#include "l10n/message_rendering.h"

namespace quillora::l10n {

using detail::MergedTemplates;

QString AppLocalizations::tbPublishedVersion(int version) const
{
    return render(MergedTemplates(u"Published version {0}. Cards now print with it.",
        u"Version {0} publiée. Les bulletins s'impriment désormais avec elle.", {version}));
}

} // namespace quillora::l10n
