#include "l10n/report_cards_messages.h"

using namespace Qt::StringLiterals;

namespace quillora::l10n {

namespace {

QString pick(const AppLocalizations& texts, const QString& english, const QString& french, const MessageValue& value)
{
    return (texts.localeName() == u"fr" ? french : english).arg(value.toString());
}

} // namespace

QString reportCardsTermWithoutDates(const AppLocalizations& texts, const MessageValue& term)
{
    return pick(texts,
        u"%1 has no start and end dates, so attendance cannot be reported. Set them in the academic calendar."_s,
        u"%1 n'a pas de dates de début et de fin, l'assiduité ne peut donc pas être calculée. Définissez-les dans le "
        "calendrier scolaire."_s,
        term);
}

QString reportCardsNotStoredForFamilies(const AppLocalizations& texts, int count)
{
    return pick(texts,
        u"%1 card(s) could not be stored for families (are you online?). They stay signed; release them again when "
        "connected."_s,
        u"%1 bulletin(s) n'ont pas pu être enregistrés pour les familles (êtes-vous en ligne ?). Ils restent signés ; "
        "remettez-les à nouveau une fois connecté."_s,
        count);
}

QString reportCardsHeldForFees(const AppLocalizations& texts, const MessageValue& name)
{
    return pick(texts,
        u"%1's card cannot be printed while their fees are on hold. Take the payment, or lift the hold in Finance."_s,
        u"Le bulletin de %1 ne peut pas être imprimé tant que ses frais sont retenus. Encaissez le paiement ou levez "
        "la retenue dans Finances."_s,
        name);
}

QString reportCardsPreviewFailed(const AppLocalizations& texts, const MessageValue& error)
{
    return pick(texts, u"The card could not be drawn: %1"_s, u"Le bulletin n'a pas pu être affiché : %1"_s, error);
}

QString reportCardsComputing(const AppLocalizations& texts, int cards)
{
    return pick(texts, u"Computing %1 cards from the marks…"_s, u"Calcul de %1 bulletins à partir des notes…"_s, cards);
}

QString reportCardsViewerCount(const AppLocalizations& texts, int cards)
{
    return pick(texts, u"%1 cards, one per page"_s, u"%1 bulletins, un par page"_s, cards);
}

QString reportCardsPrintAll(const AppLocalizations& texts, int cards)
{
    return pick(texts, u"The whole class (%1)"_s, u"Toute la classe (%1)"_s, cards);
}

QString reportCardsPrintTicked(const AppLocalizations& texts, int cards)
{
    return pick(texts, u"The ticked students (%1)"_s, u"Les élèves cochés (%1)"_s, cards);
}

QString reportCardsBulkDone(const AppLocalizations& texts, int cards)
{
    return pick(texts, u"%1 cards updated."_s, u"%1 bulletins mis à jour."_s, cards);
}

} // namespace quillora::l10n
