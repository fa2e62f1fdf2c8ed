// The messages of the subjects, subject groups and departments pages that take a name or a number.

#include "l10n/app_localizations.h"
#include "l10n/message_rendering.h"

namespace quillora::l10n {

using detail::MergedTemplates;

// Builds texts with one value filled in: each method hands render an English template, its French
// counterpart and the value for {0}. With the name Sciences, this one gives "Saved Sciences" or
// "Sciences enregistré". The placeholder may stand at a different place in each language, but both
// templates need it, or one of them loses the value.
QString AppLocalizations::groupSaved(const MessageValue& name) const
{
    return render(MergedTemplates(u"Saved {0}", u"{0} enregistré", {name}));
}

QString AppLocalizations::groupEditTitle(const MessageValue& name) const
{
    return render(MergedTemplates(u"Edit {0}", u"Modifier {0}", {name}));
}

QString AppLocalizations::groupSubjectsOf(const MessageValue& name) const
{
    return render(MergedTemplates(u"Subjects of {0}", u"Matières de {0}", {name}));
}

QString AppLocalizations::groupDeleteMessage(const MessageValue& name) const
{
    // Adjacent literals join into one text, so the space at the end of a piece matters; the comma
    // is what starts the French template.
    return render(MergedTemplates(u"Delete {0}? Its students keep their marks and take every subject of their class "
                                  u"until a new group is chosen.",
        u"Supprimer {0} ? Ses élèves gardent leurs notes et suivent toutes les matières de leur classe jusqu'au choix "
        u"d'un nouveau groupe.",
        {name}));
}

// One placeholder takes all the levels, so the caller has to join them into a single value first.
QString AppLocalizations::groupOpenTo(const MessageValue& levels) const
{
    return render(MergedTemplates(u"Open to: {0}", u"Ouvert à : {0}", {levels}));
}

QString AppLocalizations::groupMaxElectives(const MessageValue& maximum) const
{
    return render(MergedTemplates(u"Students choose up to {0}", u"Les élèves choisissent jusqu'à {0}", {maximum}));
}

QString AppLocalizations::departmentsHodNamed(const MessageValue& name) const
{
    return render(MergedTemplates(u"HOD: {0}", u"Chef : {0}", {name}));
}

// The count does not choose a plural form: 1 and 5 both read "subject(s)".
QString AppLocalizations::departmentsDeleteWithSubjects(const MessageValue& count) const
{
    return render(MergedTemplates(u"Its {0} subject(s) will be left without a department.",
        u"Ses {0} matière(s) resteront sans département.", {count}));
}

QString AppLocalizations::departmentsHeadDialogTitle(const MessageValue& name) const
{
    return render(MergedTemplates(u"Head of {0}", u"Chef du département {0}", {name}));
}

// The English equals that of departmentsHodNamed but the French label is longer, so the two cannot
// share one message.
QString AppLocalizations::deptDetailHodNamed(const MessageValue& name) const
{
    return render(MergedTemplates(u"HOD: {0}", u"Chef de département : {0}", {name}));
}

QString AppLocalizations::deptDetailSubjectCoefficient(const MessageValue& coefficient) const
{
    // Both languages read alike here, yet the template is given twice because MergedTemplates
    // takes the pair.
    return render(MergedTemplates(u"Coeff {0}", u"Coeff {0}", {coefficient}));
}

QString AppLocalizations::deptDetailStaffCode(const MessageValue& code) const
{
    return render(MergedTemplates(u"Code {0}", u"Code {0}", {code}));
}

QString AppLocalizations::deptDetailNoteByAuthor(const MessageValue& name) const
{
    return render(MergedTemplates(u"by {0}", u"par {0}", {name}));
}

} // namespace quillora::l10n
