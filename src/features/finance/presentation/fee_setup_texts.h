#pragma once

#include <QString>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::finance {

// The fee screens' texts with a value, in the screen's language (English or French).

// "pays <amount>" / "paie <amount>".
QString feeSetupPaysText(const l10n::AppLocalizations& texts, const QString& amount);
// "Set fee for <n> selected" / "Définir pour <n> sélectionnée(s)".
QString feeSetupButtonText(const l10n::AppLocalizations& texts, int selected);
// "Fee for <summary>" / "Frais pour <summary>".
QString feeSetupSheetTitle(const l10n::AppLocalizations& texts, const QString& summary);
// "<n> classes", the same in both languages.
QString feeSetupClassCount(int count);
// "Fee set for <summary>, but no enrolled students are in those classes yet." and its French form.
QString feeSetupNobodyInClasses(const l10n::AppLocalizations& texts, const QString& summary);
// "Could not apply the fee: <error>" / "Impossible d'appliquer les frais : <error>".
QString feeApplyFailed(const l10n::AppLocalizations& texts, const QString& error);
// "Fee hold for <name>" / "Retenue des frais pour <name>".
QString feeHoldTitle(const l10n::AppLocalizations& texts, const QString& name);
// What deleting a fee does, for its confirmation: recorded payments stay, the charges nobody paid are cancelled.
QString deleteFeeConfirmBody(const l10n::AppLocalizations& texts);

} // namespace quillora::finance
