// The finance page's, the fee setup's and the held-results cards' texts with a value.

#include "l10n/app_localizations.h"
#include "l10n/message_rendering.h"

namespace quillora::l10n {

using detail::MergedTemplates;

QString AppLocalizations::financeOwes(const MessageValue& amount) const
{
    return render(MergedTemplates(u"Owes {0}", u"Doit {0}", {amount}));
}

QString AppLocalizations::financeRecordPaymentTitle(const MessageValue& name) const
{
    return render(MergedTemplates(u"Record payment - {0}", u"Enregistrer un paiement - {0}", {name}));
}

QString AppLocalizations::financeDeleteFeeTitle(const MessageValue& name) const
{
    // Each language brings its own quotation marks, so the name is passed without any. The closing
    // mark follows the slot, and the bilingual form therefore shows the name twice.
    return render(MergedTemplates(u"Delete \"{0}\"?", u"Supprimer « {0} » ?", {name}));
}

QString AppLocalizations::financeOutstanding(const MessageValue& amount) const
{
    return render(MergedTemplates(u"Outstanding: {0}", u"Reste à payer : {0}", {amount}));
}

QString AppLocalizations::financePeriodResultsOnHold(const MessageValue& period) const
{
    // The French text puts "du" before the period, which suits a masculine name such as "1er
    // trimestre". financeOwingFrom() relies on the same with "depuis le".
    return render(MergedTemplates(u"{0} results are on hold", u"Les résultats du {0} sont retenus", {period}));
}

QString AppLocalizations::financeOwingFrom(const MessageValue& period) const
{
    return render(MergedTemplates(u"Owing from {0}", u"Dû depuis le {0}", {period}));
}

QString AppLocalizations::feeSetupPays(const MessageValue& amount) const
{
    return render(MergedTemplates(u"pays {0}", u"paie {0}", {amount}));
}

QString AppLocalizations::feeSetupButton(int selected) const
{
    // The count chooses no form here: the English wording has no noun to inflect, and the French
    // "(s)" covers one and several.
    return render(MergedTemplates(u"Set fee for {0} selected", u"Définir pour {0} sélectionnée(s)", {selected}));
}

QString AppLocalizations::feeSetupSheetTitle(const MessageValue& summary) const
{
    return render(MergedTemplates(u"Fee for {0}", u"Frais pour {0}", {summary}));
}

QString AppLocalizations::feeSetupClassCount(int count) const
{
    // The two templates are the same, so the filled texts are equal and the bilingual form is the
    // text alone: "3 classes", not "3 classes / 3 classes".
    return render(MergedTemplates(u"{0} classes", u"{0} classes", {count}));
}

QString AppLocalizations::feeSetupNobodyInClasses(const MessageValue& summary) const
{
    // The summary stands in mid-sentence here and at the end of feeSetupSheetTitle(), so it must
    // read as a bare phrase with no full stop.
    return render(MergedTemplates(u"Fee set for {0}, but no enrolled students are in those classes yet.",
        u"Frais définis pour {0}, mais aucun élève inscrit n'est encore dans ces classes.", {summary}));
}

QString AppLocalizations::feeApplyFailed(const MessageValue& error) const
{
    return render(MergedTemplates(u"Could not apply the fee: {0}", u"Impossible d'appliquer les frais : {0}", {error}));
}

QString AppLocalizations::feeHoldTitle(const MessageValue& name) const
{
    return render(MergedTemplates(u"Fee hold for {0}", u"Retenue des frais pour {0}", {name}));
}

QString AppLocalizations::financeDeleteFeeConfirmBody() const
{
    // The first sentence comes from financeDeleteFeeBody() of this same catalogue, so an English
    // or a French catalogue keeps both sentences in one language. It is finished text and goes in
    // as a value, not as part of the template.
    return render(MergedTemplates(u"{0} Charges nobody has paid are cancelled.",
        u"{0} Les frais que personne n'a payés sont annulés.", {financeDeleteFeeBody()}));
}

QString AppLocalizations::feeHeldForWholeYear() const
{
    // In lower case and without a full stop, so that it can stand inside a sentence such as "These
    // results are held for {0}" in feeHoldNotHeldFor().
    return render(MergedTemplates(u"the whole year", u"toute l'année", {}));
}

QString AppLocalizations::feeHeldForEarlierYear() const
{
    return render(MergedTemplates(u"an earlier year", u"une année antérieure", {}));
}

QString AppLocalizations::feeHeldForEarlierYearOnly() const
{
    return render(MergedTemplates(
        u"These results are held for the fees of an earlier year: a hold is lifted here for the current year only.",
        u"Ces résultats sont retenus pour les frais d'une année antérieure : une retenue ne se lève ici que pour "
        u"l'année en cours.",
        {}));
}

QString AppLocalizations::feeHoldNotHeldFor(const MessageValue& heldFor, const MessageValue& chosen) const
{
    // Slot 0 occurs twice and is filled in both places. For "Term 1" and "Term 2" the text is
    // "These results are held for Term 1, not for Term 2. Choose Term 1 to lift the hold."
    // Swapping the values would send the user to the wrong period.
    return render(MergedTemplates(u"These results are held for {0}, not for {1}. Choose {0} to lift the hold.",
        u"Ces résultats sont retenus pour {0}, et non pour {1}. Choisissez {0} pour lever la retenue.",
        {heldFor, chosen}));
}

QString AppLocalizations::feeHoldStillHeld(const MessageValue& lifted, const MessageValue& heldFor) const
{
    // Here slot 1, not slot 0, is what the results are still held for: the order of the values
    // differs from feeHoldNotHeldFor(), so a call cannot be carried over from one to the other
    // unchanged.
    return render(MergedTemplates(u"The hold for {0} is lifted, but these results stay held for {1}.",
        u"La retenue pour {0} est levée, mais ces résultats restent retenus pour {1}.", {lifted, heldFor}));
}

} // namespace quillora::l10n
