// The print layer's messages that take values, and those of the school's pictures.

#include "l10n/app_localizations.h"
#include "l10n/message_rendering.h"

namespace quillora::l10n {

using detail::MergedTemplates;
using detail::PluralTemplates;

// The French label has a space before its colon and the English one has none, so each language
// carries its own full template and the caller passes only the number.
QString AppLocalizations::printTelephone(const MessageValue& phone) const
{
    return render(MergedTemplates(u"Tel: {0}", u"Tél. : {0}", {phone}));
}

QString AppLocalizations::printEmailLine(const MessageValue& email) const
{
    return render(MergedTemplates(u"Email: {0}", u"E-mail : {0}", {email}));
}

// The French "le" needs a date after it. A relative text such as "yesterday" would read well in
// the English line only.
QString AppLocalizations::printPrintedOn(const MessageValue& when) const
{
    return render(MergedTemplates(u"Printed {0}", u"Imprimé le {0}", {when}));
}

QString AppLocalizations::printRecordCount(const MessageValue& records) const
{
    // The value is turned into an int to choose the form, and that int is also what fills {0}: 1
    // gives "1 record" and 5 gives "5 records".
    return render(PluralTemplates(records.toInt(), {.one = u"1 record", .other = u"{0} records"},
        {.one = u"1 enregistrement", .other = u"{0} enregistrements"}));
}

QString AppLocalizations::printProgressPreparing() const
{
    // With no placeholder in either text, the value list is empty.
    return render(MergedTemplates(u"Preparing the document…", u"Préparation du document…", {}));
}

QString AppLocalizations::printProgressSending() const
{
    return render(MergedTemplates(u"Sending the document…", u"Envoi du document…", {}));
}

QString AppLocalizations::printProgressPages(int done, int total) const
{
    // The order of the list decides the places: done fills {0} and total fills {1}, so 2 and 5
    // give "page 2 of 5". Both are ints, so the compiler would not notice a swap.
    return render(MergedTemplates(
        u"Preparing the document… page {0} of {1}", u"Préparation du document… page {0} sur {1}", {done, total}));
}

QString AppLocalizations::printPrepareFailed(const MessageValue& error) const
{
    // The error's text goes after the colon as the caller worded it; only the words before it are
    // translated here.
    return render(
        MergedTemplates(u"Could not prepare the document: {0}", u"Impossible de préparer le document : {0}", {error}));
}

QString AppLocalizations::schoolBrandingTooLarge(const MessageValue& megabytes) const
{
    // The number must already be in megabytes, as nothing is converted here: 2 gives "under 2 MB",
    // and "moins de 2 Mo" in French.
    return render(MergedTemplates(u"That image is too large. Choose one under {0} MB.",
        u"Cette image est trop volumineuse. Choisissez-en une de moins de {0} Mo.", {megabytes}));
}

QString AppLocalizations::schoolBrandingUploadFailed(const MessageValue& error) const
{
    return render(MergedTemplates(u"Upload failed: {0}", u"Échec du téléversement : {0}", {error}));
}

} // namespace quillora::l10n
