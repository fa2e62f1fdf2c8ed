// The class pages' messages that take a name or a number, and the question before a second lesson in one slot.

#include "l10n/app_localizations.h"
#include "l10n/message_rendering.h"

namespace quillora::l10n {

using detail::MergedTemplates;
using detail::PluralTemplates;

QString AppLocalizations::classesAddSubClassTo(const MessageValue& level) const
{
    // The braces become slots before the value is put in, so a level whose own text holds "{0}" is
    // not taken for a slot of the template.
    return render(MergedTemplates(u"Add sub-class to {0}", u"Ajouter une sous-classe à {0}", {level}));
}

QString AppLocalizations::recordDeleteTitle(const MessageValue& name) const
{
    // Both templates go on after the slot, so this is no label-and-value pair and the bilingual
    // form repeats the name: "Delete Form 1? / Supprimer Form 1 ?".
    return render(MergedTemplates(u"Delete {0}?", u"Supprimer {0} ?", {name}));
}

QString AppLocalizations::recordWasDeleted(const MessageValue& name) const
{
    return render(MergedTemplates(u"{0} was deleted.", u"{0} a été supprimé.", {name}));
}

QString AppLocalizations::subClassPrintTitle(const MessageValue& name) const
{
    return render(MergedTemplates(u"Class list: {0}", u"Liste de classe : {0}", {name}));
}

QString AppLocalizations::subjectChoiceAtMost(const MessageValue& maximum) const
{
    // The number both picks the form and fills slot 0. With 1 the English form needs no slot, as
    // it spells the 1 out. With 0 the languages part: English takes the plural, "Choose at most 0
    // elective subjects.", while French takes its singular, "Choisissez au plus 0 matière
    // optionnelle.", which it can do because that form holds the slot.
    return render(PluralTemplates(maximum.toInt(),
        {.one = u"Choose at most 1 elective subject.", .other = u"Choose at most {0} elective subjects."},
        {.one = u"Choisissez au plus {0} matière optionnelle.",
            .other = u"Choisissez au plus {0} matières optionnelles."}));
}

QString AppLocalizations::subjectChoiceSaved(const MessageValue& name) const
{
    // The name ends the English text but stands inside the French one, so each language keeps its
    // own full sentence when both are joined.
    return render(MergedTemplates(u"Saved subjects for {0}", u"Matières de {0} enregistrées", {name}));
}

QString AppLocalizations::subjectChoiceTitle(const MessageValue& name) const
{
    return render(MergedTemplates(u"Subjects for {0}", u"Matières de {0}", {name}));
}

QString AppLocalizations::subClassTeacherLine(const MessageValue& name) const
{
    return render(MergedTemplates(u"Teacher: {0}", u"Enseignant : {0}", {name}));
}

QString AppLocalizations::subClassRoomLine(const MessageValue& room) const
{
    return render(MergedTemplates(u"Room {0}", u"Salle {0}", {room}));
}

QString AppLocalizations::subClassPeriodOption(const MessageValue& period) const
{
    return render(MergedTemplates(u"Period {0}", u"Période {0}", {period}));
}

QString AppLocalizations::subClassSlotTaken() const
{
    // The empty list is enough because neither template has a slot. The English text is 63 units
    // long, over the limit of 60 for one line, so the bilingual form takes two lines.
    return render(MergedTemplates(u"This class already has a lesson at that time. Add a second one?",
        u"Cette classe a déjà un cours à ce moment. En ajouter un deuxième ?", {}));
}

} // namespace quillora::l10n
