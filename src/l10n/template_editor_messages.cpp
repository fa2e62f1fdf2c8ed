#include "l10n/template_editor_messages.h"

using namespace Qt::StringLiterals;

namespace quillora::l10n {

QString tbPublishedVersion(const AppLocalizations& texts, int version)
{
    return (texts.localeName() == u"fr" ? u"Version %1 publiée. Les bulletins s'impriment désormais avec elle."_s
                                        : u"Published version %1. Cards now print with it."_s)
        .arg(version);
}

} // namespace quillora::l10n
