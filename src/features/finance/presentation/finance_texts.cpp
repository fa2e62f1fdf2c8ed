/*
 * Puts a value into a short French or English sentence, choosing the language by the locale name
 * of the texts passed in; the values are inserted as given, so callers format amounts and periods
 * beforehand.
 */
#include "features/finance/presentation/finance_texts.h"

#include "l10n/app_localizations.h"

using namespace Qt::StringLiterals;

namespace quillora::finance {

namespace {

// Tests only the start of the locale name, so "fr" and "fr_CA" both count as French. Any other
// language gets the English wording.
bool french(const l10n::AppLocalizations& texts)
{
    return texts.localeName().startsWith(u"fr"_s);
}

} // namespace

QString financeOwesText(const l10n::AppLocalizations& texts, const QString& amount)
{
    return (french(texts) ? u"Doit "_s : u"Owes "_s) + amount;
}

QString recordPaymentTitle(const l10n::AppLocalizations& texts, const QString& name)
{
    return (french(texts) ? u"Enregistrer un paiement - "_s : u"Record payment - "_s) + name;
}

QString deleteFeeTitle(const l10n::AppLocalizations& texts, const QString& name)
{
    return french(texts) ? u"Supprimer « %1 » ?"_s.arg(name) : u"Delete \"%1\"?"_s.arg(name);
}

QString outstandingText(const l10n::AppLocalizations& texts, const QString& amount)
{
    return (french(texts) ? u"Reste à payer : "_s : u"Outstanding: "_s) + amount;
}

QString periodResultsOnHold(const l10n::AppLocalizations& texts, const QString& period)
{
    return french(texts) ? u"Les résultats du %1 sont retenus"_s.arg(period) : u"%1 results are on hold"_s.arg(period);
}

QString owingFromText(const l10n::AppLocalizations& texts, const QString& period)
{
    return (french(texts) ? u"Dû depuis le "_s : u"Owing from "_s) + period;
}

} // namespace quillora::finance
