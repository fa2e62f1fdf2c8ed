// The pupil and staff record pages, staff pay and admissions: the messages that take values.

#include "l10n/app_localizations.h"
#include "l10n/message_rendering.h"

namespace quillora::l10n {

using detail::JoinedTemplates;
using detail::PluralTemplates;

QString AppLocalizations::recordRemovedFromSchool(const MessageValue& name) const
{
    // The name opens the sentence in both languages, so it has to read well as a first word.
    return render(
        JoinedTemplates(u"{0} was removed from the school.", u"{0} a été retiré de l'établissement.", {name}));
}

QString AppLocalizations::recordActionFailed(const MessageValue& error) const
{
    // The lead-in names no action, which lets one message serve for different failures; the error
    // after the colon has to say what went wrong.
    return render(JoinedTemplates(u"That did not work: {0}", u"L'opération a échoué : {0}", {error}));
}

QString AppLocalizations::studentRemoveTitle(const MessageValue& name) const
{
    // The name sits in the middle of the question, and the French question mark has a space before
    // it, so the punctuation belongs to each template and not to the name.
    return render(JoinedTemplates(u"Remove {0} from the school?", u"Retirer {0} de l'établissement ?", {name}));
}

QString AppLocalizations::studentBackOnRolls(const MessageValue& name) const
{
    return render(JoinedTemplates(u"{0} is back on the rolls.", u"{0} est de nouveau inscrit.", {name}));
}

QString AppLocalizations::studentDeleteTitle(const MessageValue& name) const
{
    // The word "permanently" is what tells this question apart from the one in studentRemoveTitle,
    // so it has to stay in both languages.
    return render(JoinedTemplates(u"Delete {0} permanently?", u"Supprimer définitivement {0} ?", {name}));
}

QString AppLocalizations::studentDeleteFailed(const MessageValue& error) const
{
    return render(JoinedTemplates(u"Could not delete: {0}", u"Suppression impossible : {0}", {error}));
}

QString AppLocalizations::staffRemoveTitle(const MessageValue& name) const
{
    return render(JoinedTemplates(u"Remove {0}?", u"Retirer {0} ?", {name}));
}

QString AppLocalizations::staffLessonsAWeek(int count) const
{
    // The French forms are the same because "cours" does not change in the plural. English does
    // change: 1 gives "1 lesson a week" and 4 gives "4 lessons a week".
    return render(PluralTemplates(count,
        {.one = u"{0} lesson a week on the timetable", .other = u"{0} lessons a week on the timetable"},
        {.one = u"{0} cours par semaine à l'emploi du temps", .other = u"{0} cours par semaine à l'emploi du temps"}));
}

QString AppLocalizations::staffEditTitle(const MessageValue& name) const
{
    return render(JoinedTemplates(u"Edit {0}", u"Modifier {0}", {name}));
}

QString AppLocalizations::staffSubjectsChosen(int count) const
{
    // Here it is the English that does not change, while the French participle takes an "s": 3
    // gives "3 chosen" and "3 sélectionnées". The singular keeps {0} instead of a written 1, so it
    // also reads correctly for 0, which French counts as singular.
    return render(PluralTemplates(count, {.one = u"{0} chosen", .other = u"{0} chosen"},
        {.one = u"{0} sélectionnée", .other = u"{0} sélectionnées"}));
}

QString AppLocalizations::staffEditFailed(const MessageValue& error) const
{
    // The wording says that not all changes were saved, which leaves room for some having gone
    // through. A text saying that nothing was saved would be wrong after a partial save.
    return render(JoinedTemplates(u"The changes could not all be saved: {0}",
        u"Les modifications n'ont pas toutes été enregistrées : {0}", {error}));
}

QString AppLocalizations::staffPayPersonTitle(const MessageValue& name) const
{
    return render(JoinedTemplates(u"Pay {0}", u"Payer {0}", {name}));
}

QString AppLocalizations::staffPaymentAmount(const MessageValue& amount) const
{
    return render(JoinedTemplates(u"Amount {0}", u"Montant {0}", {amount}));
}

QString AppLocalizations::staffPaymentRejected() const
{
    // A fixed word with no value, hence the empty list. The French is masculine, in agreement with
    // "paiement".
    return render(JoinedTemplates(u"Rejected", u"Rejeté", {}));
}

QString AppLocalizations::staffPaymentStepRefused(const MessageValue& name, const MessageValue& status) const
{
    // The name fills {0} and the status fills {1}, in the order of the list below. Both parameters
    // have the same type, so swapped arguments would compile and show the status as the person
    // paid. The status is placed as given, so it should already be in the reader's language.
    return render(JoinedTemplates(
        u"The payment to {0} was changed on another device (now: {1}), so your change was not saved.",
        u"Le paiement de {0} a été modifié sur un autre appareil (désormais : {1}) ; votre modification n'a pas été "
        u"enregistrée.",
        {name, status}));
}

QString AppLocalizations::admissionsSelectedCount(int count) const
{
    // The French is feminine to agree with "demande", the noun used by admissionsApplicationCount.
    // Another noun there would need another ending here.
    return render(PluralTemplates(count, {.one = u"{0} selected", .other = u"{0} selected"},
        {.one = u"{0} sélectionnée", .other = u"{0} sélectionnées"}));
}

QString AppLocalizations::admissionsApplicationCount(int count) const
{
    // Both languages mark the plural on the noun: 1 gives "1 application" and "1 demande", 7 gives
    // "7 applications" and "7 demandes".
    return render(PluralTemplates(count, {.one = u"{0} application", .other = u"{0} applications"},
        {.one = u"{0} demande", .other = u"{0} demandes"}));
}

QString AppLocalizations::admissionsBulkAdmitMessage(int count) const
{
    // Each form is a full two-sentence message because the count changes more than the noun: one
    // candidate gives "They become a student", while three give "Each becomes a student". In
    // French the verbs and the participle change too.
    return render(PluralTemplates(count,
        {.one = u"{0} candidate will be admitted. They become a student with a code issued now.",
            .other = u"{0} candidates will be admitted. Each becomes a student with a code issued now."},
        {.one = u"{0} candidat sera admis. Il devient un élève avec un code attribué maintenant.",
            .other = u"{0} candidats seront admis. Chacun devient un élève avec un code attribué maintenant."}));
}

} // namespace quillora::l10n
