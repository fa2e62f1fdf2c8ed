// The report cards page's, pupil sheet's and class cards viewer's texts with values, shown on screen only.

#include "l10n/app_localizations.h"
#include "l10n/message_rendering.h"

namespace quillora::l10n {

using detail::MergedTemplates;

QString AppLocalizations::reportCardsTermWithoutDates(const MessageValue& term) const
{
    // The text gives the cause before the remedy: attendance is reported between the term's two
    // dates, so it needs both of them. The term's name opens the sentence in both languages.
    return render(MergedTemplates(
        u"{0} has no start and end dates, so attendance cannot be reported. Set them in the academic calendar.",
        u"{0} n'a pas de dates de début et de fin, l'assiduité ne peut donc pas être calculée. Définissez-les dans le "
        u"calendrier scolaire.",
        {term}));
}

QString AppLocalizations::reportCardsNotStoredForFamilies(int count) const
{
    // The "(s)" endings cover one card and several, so no plural form is chosen from the count: 1
    // gives "1 card(s)" and 3 gives "3 card(s)". The second sentence matters to the reader, as it
    // says the signatures are kept and only the release has to be repeated.
    return render(MergedTemplates(u"{0} card(s) could not be stored for families (are you online?). They stay signed; "
                                  u"release them again when connected.",
        u"{0} bulletin(s) n'ont pas pu être enregistrés pour les familles (êtes-vous en ligne ?). Ils restent signés ; "
        u"remettez-les à nouveau une fois connecté.",
        {count}));
}

QString AppLocalizations::reportCardsHeldForFees(const MessageValue& name) const
{
    // The English possessive is attached to the placeholder, so the name is passed without one:
    // "Awa" gives "Awa's card" in English and "Le bulletin de Awa" in French.
    return render(MergedTemplates(
        u"{0}'s card cannot be printed while their fees are on hold. Take the payment, or lift the hold in Finance.",
        u"Le bulletin de {0} ne peut pas être imprimé tant que ses frais sont retenus. Encaissez le paiement ou levez "
        u"la retenue dans Finances.",
        {name}));
}

QString AppLocalizations::reportCardsPreviewFailed(const MessageValue& error) const
{
    // The colon introduces the error's own text, which is not translated here.
    return render(
        MergedTemplates(u"The card could not be drawn: {0}", u"Le bulletin n'a pas pu être affiché : {0}", {error}));
}

QString AppLocalizations::reportCardsComputing(int cards) const
{
    // The number is the total to compute and not the progress so far, as the text has no second
    // value to compare it with.
    return render(MergedTemplates(
        u"Computing {0} cards from the marks…", u"Calcul de {0} bulletins à partir des notes…", {cards}));
}

QString AppLocalizations::reportCardsViewerCount(int cards) const
{
    // One number stands for both cards and pages, since the text promises one card per page: 32
    // cards means 32 pages.
    return render(MergedTemplates(u"{0} cards, one per page", u"{0} bulletins, un par page", {cards}));
}

QString AppLocalizations::reportCardsPrintAll(int cards) const
{
    // The count stands in brackets after a complete phrase, so no word has to agree with it and no
    // plural form is needed.
    return render(MergedTemplates(u"The whole class ({0})", u"Toute la classe ({0})", {cards}));
}

QString AppLocalizations::reportCardsPrintTicked(int cards) const
{
    // Built like reportCardsPrintAll so that the two choices read alike; here the number is that
    // of the ticked pupils.
    return render(MergedTemplates(u"The ticked students ({0})", u"Les élèves cochés ({0})", {cards}));
}

QString AppLocalizations::reportCardsBulkDone(int cards) const
{
    return render(MergedTemplates(u"{0} cards updated.", u"{0} bulletins mis à jour.", {cards}));
}

} // namespace quillora::l10n
