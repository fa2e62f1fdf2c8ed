#include "l10n/marks_messages.h"

using namespace Qt::StringLiterals;

namespace quillora::l10n {

namespace {

QString pick(const AppLocalizations& texts, const QString& english, const QString& french, const MessageValue& value)
{
    return (texts.localeName() == u"fr" ? french : english).arg(value.toString());
}

} // namespace

QString gradesLockedBanner(const AppLocalizations& texts, const MessageValue& names)
{
    return pick(texts, u"Marks for %1 are locked: the entry window has closed."_s,
        u"Les notes de %1 sont verrouillées : la période de saisie est terminée."_s, names);
}

QString gradesNotYetOpenBanner(const AppLocalizations& texts, const MessageValue& names)
{
    return pick(texts, u"%1 not open for marks yet."_s, u"%1 pas encore ouverte(s) à la saisie."_s, names);
}

QString gradesRemarkTitle(const AppLocalizations& texts, const MessageValue& pupil)
{
    return pick(texts, u"Remark · %1"_s, u"Remarque · %1"_s, pupil);
}

QString gradesRemarkFieldLabel(const AppLocalizations& texts, const MessageValue& column)
{
    return pick(texts, u"%1 remark"_s, u"Remarque - %1"_s, column);
}

QString gradesReopenTitle(const AppLocalizations& texts, const MessageValue& sequence)
{
    return pick(
        texts, u"Reopen %1 for this class and subject"_s, u"Rouvrir %1 pour cette classe et cette matière"_s, sequence);
}

QString gradesReopenedUntil(const AppLocalizations& texts, const MessageValue& date)
{
    return pick(texts, u"Marks reopened until %1"_s, u"Saisie rouverte jusqu'au %1"_s, date);
}

QString gradesFillValueLabel(const AppLocalizations& texts, const MessageValue& maximum)
{
    return pick(texts, u"Value (0..%1)"_s, u"Valeur (0..%1)"_s, maximum);
}

} // namespace quillora::l10n
