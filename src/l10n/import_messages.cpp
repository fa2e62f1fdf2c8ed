// The spreadsheet imports' messages beyond the message table: the import button, the staff instructions with the
// importable roles, the reasons a file gives no preview or cannot be read, a role the user cannot give and the
// status of a row already written.

#include "l10n/app_localizations.h"
#include "l10n/message_rendering.h"

namespace quillora::l10n {

using detail::MergedTemplates;

QString AppLocalizations::importButtonCount(const MessageValue& ready) const
{
    // No noun follows the number, so one wording fits every count and no plural forms are needed.
    return render(MergedTemplates(u"Import {0}", u"Importer {0}", {ready}));
}

QString AppLocalizations::staffImportHowToBody(const MessageValue& roles) const
{
    // The list of roles goes into both languages exactly as passed; nothing here translates it.
    // The adjacent literals are glued together without a separator, so each piece has to carry the
    // space before the next word.
    return render(
        MergedTemplates(u"The column headers below go in row 1, or under a title row. Role must be one of: {0}. "
                        u"Department must match an existing department name. Records are created without "
                        u"logins.",
            u"Les en-têtes ci-dessous vont en ligne 1, ou sous une ligne de titre. Le rôle doit être l'un de : {0}. Le "
            u"département doit correspondre à un département existant. Les fiches sont créées sans identifiants de "
            u"connexion.",
            {roles}));
}

QString AppLocalizations::importStatusImported() const
{
    // A message without values still passes through render(), which picks the language. If a slot
    // were added to either template, the empty list would make fillTemplate() throw
    // std::out_of_range.
    return render(MergedTemplates(u"Imported", u"Importé", {}));
}

QString AppLocalizations::studentImportNoNameColumn() const
{
    // Each language names the headers in its own words, First name and Last name against Prénom
    // and Nom, so a change to the expected headers has to be made in both templates.
    return render(MergedTemplates(u"No name column found. Row 1 must hold the headers First name and Last name.",
        u"Aucune colonne de nom trouvée. La ligne 1 doit contenir les en-têtes Prénom et Nom.", {}));
}

QString AppLocalizations::staffImportNoNameColumn() const
{
    // Staff have one name column where students have two, which is why the two imports do not
    // share this message.
    return render(MergedTemplates(u"No name column found. Row 1 must hold the header Full name.",
        u"Aucune colonne de nom trouvée. La ligne 1 doit contenir l'en-tête Nom complet.", {}));
}

QString AppLocalizations::staffImportErrorRoleNotAllowed() const
{
    return render(MergedTemplates(u"You cannot give this role.", u"Vous ne pouvez pas attribuer ce rôle.", {}));
}

QString AppLocalizations::importFileNotWorkbook() const
{
    // At 43 and 47 units both texts stay within the limit of 60, so the bilingual form fits on one
    // line.
    return render(MergedTemplates(
        u"This file is not an Excel workbook (.xlsx).", u"Ce fichier n'est pas un classeur Excel (.xlsx).", {}));
}

QString AppLocalizations::importFileTooLarge() const
{
    // No figure is given, so the size limit can change without touching this text.
    return render(MergedTemplates(
        u"This workbook is too large to import.", u"Ce classeur est trop volumineux pour être importé.", {}));
}

QString AppLocalizations::importFileTooManyRows() const
{
    return render(MergedTemplates(
        u"This sheet has too many rows to import.", u"Cette feuille contient trop de lignes pour être importée.", {}));
}

QString AppLocalizations::importFileTooManyColumns() const
{
    // The French text is 59 units long, just inside the limit of 60. Two more letters would move
    // the bilingual form from one line to two.
    return render(MergedTemplates(u"This sheet has too many columns to import.",
        u"Cette feuille contient trop de colonnes pour être importée.", {}));
}

} // namespace quillora::l10n
