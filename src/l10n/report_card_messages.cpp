// The printed report card's messages that take values.

#include "l10n/app_localizations.h"
#include "l10n/message_rendering.h"

namespace quillora::l10n {

using detail::JoinedTemplates;

QString AppLocalizations::tplTitleTerm(const MessageValue& period) const
{
    // The period is the whole text after the title words. Nothing here adds "term" or a number, so
    // the caller passes the complete label.
    return render(JoinedTemplates(u"Report card {0}", u"Bulletin {0}", {period}));
}

QString AppLocalizations::tplTitleSequence(const MessageValue& period) const
{
    // The comma sets the period apart in both languages, so the value should not bring its own
    // separator.
    return render(JoinedTemplates(u"Sequence report, {0}", u"Bulletin de séquence, {0}", {period}));
}

QString AppLocalizations::tplSchoolYear(const MessageValue& year) const
{
    return render(JoinedTemplates(u"School year {0}", u"Année scolaire {0}", {year}));
}

QString AppLocalizations::tplSignedOn(const MessageValue& date) const
{
    // As the French "le" shows, the value should be a calendar date.
    return render(JoinedTemplates(u"Signed on {0}", u"Signé le {0}", {date}));
}

QString AppLocalizations::tplGroupTotal(const MessageValue& group) const
{
    // The word is the same in both languages, yet both templates are still given.
    return render(JoinedTemplates(u"Total {0}", u"Total {0}", {group}));
}

QString AppLocalizations::tplColAverageOutOf(const MessageValue& scale) const
{
    // The slash is part of the template, so the scale is passed bare: 20 gives "Average /20" and
    // "Moyenne /20".
    return render(JoinedTemplates(u"Average /{0}", u"Moyenne /{0}", {scale}));
}

} // namespace quillora::l10n
