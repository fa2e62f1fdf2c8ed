// The letter of admission: the greeting, the two sign-up codes in boxes, and the steps of each account.
#include "core/print/pdf_blocks.h"
#include "core/print/pdf_theme.h"
#include "features/admissions/presentation/admission_documents.h"
#include "features/admissions/presentation/admission_pdf_frame.h"
#include "l10n/app_localizations.h"

using namespace Qt::StringLiterals;

namespace quillora::admissions {
namespace {

using print::Block;
using print::FontFace;

// Returns the text together with the space under it as a list, which the caller's << appends block
// by block.
QList<Block> para(const QString& content)
{
    return {print::text(content, {.size = 11, .lineSpacing = 2}), print::spacer(8)};
}

// Its 6 above adds to what the previous block left: after a paragraph the gap is 8 + 6 = 14, after
// a step 5 + 6 = 11.
QList<Block> letterHeading(const QString& title)
{
    return {print::spacer(6), print::text(title, {FontFace::bold, 11}), print::spacer(6)};
}

// A marker in a column of its own beside the text, then the space under it.
QList<Block> marked(
    const QString& marker, FontFace markerFace, double markerWidth, const QString& content, double below)
{
    // The marker has a fixed width and the text takes the rest, so the wrapped lines of a long
    // text stay in their own column and texts with the same marker width start at the same place.
    return {print::row({{print::text(marker, {markerFace, 10.5}), print::Width::fixed(markerWidth)},
                {print::text(content, {FontFace::regular, 10.5}), print::Width::flex()}}),
        print::spacer(below)};
}

// The caller gives the number, so each account's steps can start again at 1; 1 prints as "1." in
// bold.
QList<Block> step(int number, const QString& content)
{
    return marked(QString::number(number) + u'.', FontFace::bold, 16, content, 5);
}

// Narrower and closer together than a step: 12 for the marker instead of 16, and 3 below instead
// of 5.
QList<Block> bullet(const QString& content)
{
    return marked(u"-"_s, FontFace::regular, 12, content, 3);
}

// The value may be empty; the box is then still drawn with its label.
Block codeBox(const QString& label, const QString& value)
{
    const Block content = print::column({print::text(label, {FontFace::regular, 8, pdf::labelGrey}), print::spacer(3),
        print::text(value, {FontFace::bold, 13})});
    const Block framed = print::box(
        content, {.padding = QMarginsF(8, 8, 8, 8), .borderWidth = 0.7, .borderColor = pdf::boxGrey, .radius = 3});
    // This second box has no border. Its 10 on the right lies outside the frame and keeps two code
    // boxes in one row apart.
    return print::box(framed, {.padding = QMarginsF(0, 0, 10, 0)});
}

// The guardian's name trimmed, else the catalogue's "Parent or Guardian".
QString greetedName(const l10n::AppLocalizations& l10n, const Admission& application)
{
    // Trimming comes before the test, so a name of spaces only falls back just as a missing or
    // empty one does, and "  Ada " is greeted as "Ada".
    const QString name = application.guardianName.value_or(QString()).trimmed();
    return name.isEmpty() ? l10n.admissionsLetterGuardianFallback() : name;
}

// Missing data never stops the letter: without a class the sentence gets an empty text, and
// without a student code its box stays empty.
QList<Block> letterBody(const l10n::AppLocalizations& l10n, const Admission& application,
    const print::SchoolLetterhead& letterhead, const std::optional<QString>& studentCode)
{
    QList<Block> body;
    body << para(l10n.admissionsLetterGreeting(greetedName(l10n, application)))
         << para(l10n.admissionsLetterBody(
                application.fullName(), application.appliedClassName.value_or(QString()), letterhead.schoolName))
         << letterHeading(l10n.admissionsLetterCodesHeading())
         << print::row({{codeBox(l10n.admissionsLetterSchoolCode(), letterhead.schoolCode), print::Width::flex()},
                {codeBox(l10n.admissionsLetterStudentCode(), studentCode.value_or(QString())), print::Width::flex()}})
         << print::spacer(6) << para(l10n.admissionsLetterCodesNote());
    // The step numbers are written out by hand, so adding or removing a step means renumbering
    // those after it.
    body << letterHeading(l10n.admissionsLetterParentHeading()) << step(1, l10n.admissionsLetterParentStep1())
         << step(2, l10n.admissionsLetterParentStep2()) << step(3, l10n.admissionsLetterParentStep3());
    body << letterHeading(l10n.admissionsLetterStudentHeading()) << step(1, l10n.admissionsLetterStudentStep1())
         << step(2, l10n.admissionsLetterStudentStep2());
    body << letterHeading(l10n.admissionsLetterBenefitsHeading()) << bullet(l10n.admissionsLetterBenefit1())
         << bullet(l10n.admissionsLetterBenefit2()) << bullet(l10n.admissionsLetterBenefit3())
         << bullet(l10n.admissionsLetterBenefit4());
    // The 14 adds to the 3 left by the last bullet, which sets the closing 17 below the list.
    body << print::spacer(14) << para(l10n.admissionsLetterClosing());
    return body;
}

} // namespace

// Everything is passed by value so that it lives in the coroutine's frame until the build has
// finished, whatever the caller does with its own copies.
QCoro::Task<QByteArray> admissionLetterPdf(Admission application, DocumentCatalogue catalogue,
    print::SchoolLetterhead letterhead, QString printedBy, std::optional<QString> studentCode)
{
    const print::PdfTheme theme = co_await print::pdfTheme();
    const l10n::AppLocalizations& l10n = *catalogue;
    print::PdfDocument document
        = pdf::framedDocument(theme, catalogue, letterhead, printedBy, l10n.admissionsLetterTitle());
    // The blocks are added in list order, which is the order of the letter from top to bottom.
    for (const Block& block : letterBody(l10n, application, letterhead, studentCode))
        document.add(block);
    auto made = document.build();
    co_return co_await made;
}

} // namespace quillora::admissions
