/*
 * Makes the document that each admission PDF then fills with its own blocks, and turns a stored
 * gender into its printed word. The title serves both the document's own title and the school
 * frame drawn around its pages.
 */
#include "features/admissions/presentation/admission_pdf_frame.h"

#include "core/async/clock.h"
#include "core/print/school_document.h"
#include "l10n/app_localizations.h"

namespace quillora::admissions::pdf {

print::PdfDocument framedDocument(const print::PdfTheme& theme,
    const std::shared_ptr<const l10n::AppLocalizations>& catalogue, const print::SchoolLetterhead& letterhead,
    const QString& printedBy, const QString& title)
{
    // One time for every page's footer, taken when the document is made.
    const QDateTime printedAt = async::clock().now().toLocalTime();
    const print::SchoolDocument frame {letterhead, title, catalogue, std::nullopt, printedBy, printedAt};
    print::PdfDocument document(theme, {});
    document.setTitle(title);
    // Both callbacks hold a copy of frame, since they are kept in the returned document and
    // outlive this local.
    document.setHeader([frame](const print::PageContext& page) { return frame.header(page); });
    document.setFooter([frame](const print::PageContext& page) { return frame.footer(page); });
    return document;
}

QString sexText(const l10n::AppLocalizations& catalogue, const std::optional<QString>& gender)
{
    // An optional that is none equals no string, so it falls through to the empty text.
    if (gender == QStringLiteral("male"))
        return catalogue.addStudentGenderMale();
    if (gender == QStringLiteral("female"))
        return catalogue.addStudentGenderFemale();
    return {};
}

} // namespace quillora::admissions::pdf
