/*
 * Builds the short texts that carry a value, choosing between an English and a French wording at
 * each call.
 */
#include "features/discipline/presentation/discipline_texts.h"

#include "core/widgets/interface_texts.h"

using namespace Qt::StringLiterals;

namespace quillora::discipline {

namespace {

// Only the exact name "fr" gives French; any other locale name gives English.
QString inInterfaceLanguage(const QString& english, const QString& french)
{
    return widgets::uiTexts().localeName() == u"fr"_s ? french : english;
}

} // namespace

QString casesAllChoice(int cases)
{
    // The language is chosen first and the number filled in after: 5 gives "All (5)" or "Toutes
    // (5)".
    return inInterfaceLanguage(u"All (%1)"_s, u"Toutes (%1)"_s).arg(cases);
}

QString casesOpenChoice(int cases)
{
    return inInterfaceLanguage(u"Open (%1)"_s, u"Ouvertes (%1)"_s).arg(cases);
}

QString sanctionLine(const QString& text)
{
    // French typography puts a space before the colon, so the two wordings differ.
    return inInterfaceLanguage(u"Sanction: "_s, u"Sanction : "_s) + text;
}

QString reportedByLine(const QString& name)
{
    return inInterfaceLanguage(u"Reported by "_s, u"Signalé par "_s) + name;
}

QString incidentDateLine(const QString& date)
{
    return inInterfaceLanguage(u"Date: "_s, u"Date : "_s) + date;
}

} // namespace quillora::discipline
