/*
 * Builds a few catalogue messages outside the catalogue class, as free functions that take the
 * catalogue as an argument. Each function hands its English and French templates, with any values,
 * to one helper, which builds a rendering and asks it for the text the given catalogue needs.
 * Nothing is stored between calls: the templates are literals and the finished string is returned.
 */
#include "l10n/more_messages.h"

#include "l10n/catalogues.h"
#include "l10n/message_rendering.h"

namespace quillora::l10n {

namespace {

// Stands in for the catalogue's own rendering step, using what can be seen from outside: the
// object's type and its locale name. The values fill the same slots in both templates.
QString moreMessageIn(const AppLocalizations& texts, QStringView english, QStringView french, QVariantList values = {})
{
    const detail::JoinedTemplates rendering(english, french, std::move(values));
    // Tested before the locale name, because the return below gives one language only and the
    // bilingual catalogue needs both.
    if (dynamic_cast<const AppLocalizationsBilingual*>(&texts))
        return rendering.bilingual();
    // Any name other than exactly "fr" gets English.
    return texts.localeName() == u"fr" ? rendering.french() : rendering.english();
}

} // namespace

QString staffImportSalaryNotAllowed(const AppLocalizations& texts, const QString& payRoles)
{
    // payRoles is slot {0} in both templates, so the bilingual text shows the same role list
    // twice.
    return moreMessageIn(texts, u"Only these roles may set pay: {0}. Empty the Salary cell, or ask one of them.",
        u"Seuls ces rôles peuvent fixer un salaire : {0}. Videz la cellule Salaire, ou demandez-le à l'un d'eux.",
        {payRoles});
}

QString addStaffPayNotGiven(const AppLocalizations& texts)
{
    return moreMessageIn(texts,
        u"You may not set pay. Leave the salary empty and ask the principal, the proprietor, a vice-principal or the "
        u"accountant to set it.",
        u"Vous ne pouvez pas fixer de salaire. Laissez le salaire vide et demandez au principal, au propriétaire, au "
        u"censeur ou au comptable de le fixer.");
}

QString syncFailureWhatInsert(const AppLocalizations& texts)
{
    return moreMessageIn(
        texts, u"A new record could not be saved.", u"Une nouvelle fiche n'a pas pu être enregistrée.");
}

QString syncFailureWhatUpdate(const AppLocalizations& texts)
{
    return moreMessageIn(texts, u"A change could not be saved.", u"Une modification n'a pas pu être enregistrée.");
}

QString syncFailureWhatDelete(const AppLocalizations& texts)
{
    return moreMessageIn(texts, u"A removal could not be saved.", u"Une suppression n'a pas pu être enregistrée.");
}

QString syncFailureRedoHint(const AppLocalizations& texts)
{
    return moreMessageIn(texts, u"Check the record on its screen and make the change again; then clear this list.",
        u"Vérifiez la fiche sur son écran et refaites la modification ; effacez ensuite cette liste.");
}

QString errorRefersToMissing(const AppLocalizations& texts)
{
    return moreMessageIn(texts, u"It refers to something that is no longer there.",
        u"Cela fait référence à un élément qui n'existe plus.");
}

QString errorValueRefused(const AppLocalizations& texts)
{
    return moreMessageIn(texts, u"One of its values was not accepted.", u"L'une de ses valeurs n'a pas été acceptée.");
}

QString studentImportDateInFuture(const AppLocalizations& texts)
{
    return moreMessageIn(texts, u"Date of birth is in the future: check the year",
        u"La date de naissance est dans le futur : vérifiez l'année");
}

QString importTitleRowAllowed(const AppLocalizations& texts)
{
    return moreMessageIn(texts, u"A title row above the headers is allowed.",
        u"Une ligne de titre au-dessus des en-têtes est acceptée.");
}

} // namespace quillora::l10n
