#pragma once

#include <QString>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::finance {

// The finance page's and the held-results cards' texts with a value, in the screen's language.

// "Owes <amount>" / "Doit <amount>".
QString financeOwesText(const l10n::AppLocalizations& texts, const QString& amount);
// "Record payment - <name>" / "Enregistrer un paiement - <name>".
QString recordPaymentTitle(const l10n::AppLocalizations& texts, const QString& name);
// "Delete "<name>"?" / "Supprimer « <name> » ?".
QString deleteFeeTitle(const l10n::AppLocalizations& texts, const QString& name);
// "Outstanding: <amount>" / "Reste à payer : <amount>".
QString outstandingText(const l10n::AppLocalizations& texts, const QString& amount);
// "<period> results are on hold" / "Les résultats du <period> sont retenus".
QString periodResultsOnHold(const l10n::AppLocalizations& texts, const QString& period);
// "Owing from <period>" / "Dû depuis le <period>".
QString owingFromText(const l10n::AppLocalizations& texts, const QString& period);

} // namespace quillora::finance
