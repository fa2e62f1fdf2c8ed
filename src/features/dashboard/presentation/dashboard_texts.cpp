/*
 * Puts together short dashboard phrases by choosing a French or English fragment and joining it to
 * the value the caller passes in. Most phrases end with that value, while the handover text starts
 * with the principal's name.
 */
#include "features/dashboard/presentation/dashboard_texts.h"

#include "l10n/app_localizations.h"

using namespace Qt::StringLiterals;

namespace quillora::dashboard::texts {

namespace {

// The match is exact: "fr" gives the French text, while a name such as "fr_CA" or an empty one
// gives the English.
QString pick(const l10n::AppLocalizations& texts, const QString& english, const QString& french)
{
    return texts.localeName() == u"fr"_s ? french : english;
}

} // namespace

QString welcome(const l10n::AppLocalizations& texts, const QString& name)
{
    return pick(texts, u"Welcome, "_s, u"Bienvenue, "_s) + name;
}

QString handoverBody(const l10n::AppLocalizations& texts, const QString& principalName)
{
    return principalName
        + pick(texts,
            u" does not have an account yet, and cannot be given one: they create it themselves. Pass on the two "
            "codes below."_s,
            u" n'a pas encore de compte et ne peut pas en recevoir un : la personne le cree elle-meme. "
            "Transmettez-lui les deux codes ci-dessous."_s);
}

QString schoolCodeLine(const l10n::AppLocalizations& texts, const QString& code)
{
    return pick(texts, u"School code: "_s, u"Code de l'école : "_s) + code;
}

QString schoolNumberLine(const l10n::AppLocalizations& texts, const QString& number)
{
    return pick(texts, u"School number: "_s, u"Numéro de l'école : "_s) + number;
}

QString domainLine(const l10n::AppLocalizations& texts, const QString& domain)
{
    return pick(texts, u"Domain: "_s, u"Domaine : "_s) + domain;
}

QString owes(const l10n::AppLocalizations& texts, qint64 amount)
{
    // QString::number writes plain digits without grouping, so 12500 reads "Owes 12500" or "Doit
    // 12500".
    return pick(texts, u"Owes "_s, u"Doit "_s) + QString::number(amount);
}

} // namespace quillora::dashboard::texts
