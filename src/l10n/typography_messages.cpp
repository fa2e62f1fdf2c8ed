// The punctuation French sets apart from the word before it: a share's "%" and a label's ":".

#include "l10n/app_localizations.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace quillora::l10n {

namespace {

// French keeps "%" and ":" off the word before them with a space that never breaks the line there.
constexpr char16_t kFrenchSpace = u'\u00a0';

} // namespace

QString AppLocalizations::percentText(const MessageValue& value) const
{
    const QString number = value.toString();
    return localeName() == u"fr" ? number + kFrenchSpace + u'%' : number + u'%';
}

QString AppLocalizations::shareText(double ratio) const
{
    return percentText(qint64(std::round(ratio * 100)));
}

QString AppLocalizations::labelledText(const QString& label, const QString& value) const
{
    const QString colon = localeName() == u"fr" ? QString(kFrenchSpace) + u':' : u":"_s;
    return value.isEmpty() ? label + colon : label + colon + u' ' + value;
}

} // namespace quillora::l10n
