/*
 * Builds the fee screens' short sentences around a value such as an amount, a count or a name. The
 * wording is French when the catalogue's locale name starts with "fr" and English otherwise.
 * Nothing is kept between calls, so a caller has to ask again for a text after the language
 * changes.
 */
#include "features/finance/presentation/fee_setup_texts.h"

#include "l10n/app_localizations.h"

using namespace Qt::StringLiterals;

namespace quillora::finance {

namespace {

bool french(const l10n::AppLocalizations& texts)
{
    // A prefix test, so "fr" and a regional name such as "fr_CA" both count as French.
    return texts.localeName().startsWith(u"fr"_s);
}

} // namespace

QString feeSetupPaysText(const l10n::AppLocalizations& texts, const QString& amount)
{
    return (french(texts) ? u"paie "_s : u"pays "_s) + amount;
}

QString feeSetupButtonText(const l10n::AppLocalizations& texts, int selected)
{
    return french(texts) ? u"Définir pour %1 sélectionnée(s)"_s.arg(selected)
                         : u"Set fee for %1 selected"_s.arg(selected);
}

QString feeSetupSheetTitle(const l10n::AppLocalizations& texts, const QString& summary)
{
    return (french(texts) ? u"Frais pour "_s : u"Fee for "_s) + summary;
}

QString feeSetupClassCount(int count)
{
    return u"%1 classes"_s.arg(count);
}

QString feeSetupNobodyInClasses(const l10n::AppLocalizations& texts, const QString& summary)
{
    // The summary goes in with a single arg call, so a "%1" inside a class name is not replaced in
    // turn.
    return french(texts)
        ? u"Frais définis pour %1, mais aucun élève inscrit n'est encore dans ces classes."_s.arg(summary)
        : u"Fee set for %1, but no enrolled students are in those classes yet."_s.arg(summary);
}

QString feeApplyFailed(const l10n::AppLocalizations& texts, const QString& error)
{
    return (french(texts) ? u"Impossible d'appliquer les frais : "_s : u"Could not apply the fee: "_s) + error;
}

QString feeHoldTitle(const l10n::AppLocalizations& texts, const QString& name)
{
    return (french(texts) ? u"Retenue des frais pour "_s : u"Fee hold for "_s) + name;
}

QString deleteFeeConfirmBody(const l10n::AppLocalizations& texts)
{
    // The catalogue's own sentence comes first and the one on cancelled charges follows after a
    // space.
    return texts.financeDeleteFeeBody() + u' '
        + (french(texts) ? u"Les frais que personne n'a payés sont annulés."_s
                         : u"Charges nobody has paid are cancelled."_s);
}

} // namespace quillora::finance
