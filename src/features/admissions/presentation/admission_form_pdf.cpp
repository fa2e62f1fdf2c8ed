// The application for admission: labelled writing lines in rows, blank or filled from a recorded application.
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

// One cell of a row. A value that is none and one that is empty print the same blank line. The
// flex is the cell's share of its row against its neighbours, so most cells leave it at 1.
struct Field {
    QString label;
    std::optional<QString> value;
    double flex = 1;
};

// The space above and below belongs to the heading, so callers put it between two rows without
// adding spacers of their own.
Block heading(const QString& title)
{
    return print::column({print::spacer(4), print::text(title, {FontFace::bold, 10}), print::spacer(5)});
}

// The label, then the value on a full-width writing line; an empty value keeps the line's height.
Block field(const Field& field)
{
    const QString value = field.value && !field.value->isEmpty() ? *field.value : u" "_s;
    const Block content
        = print::column({print::text(field.label, {FontFace::regular, 8, pdf::labelGrey}), print::spacer(2),
            print::text(value, {FontFace::regular, 10}), print::spacer(3), print::rule(0.7, pdf::lineGrey)});
    // The 12 on the right keeps the rule of one cell from running into the next cell's, and the 6
    // at the bottom separates the rows.
    return print::box(content, {.padding = QMarginsF(0, 0, 12, 6)});
}

// Widths are shared by flex within this row only: cells of 2 and 1 take two thirds and one third,
// while a single cell takes the whole row whatever its flex.
Block fieldRow(const QList<Field>& fields)
{
    QList<print::RowChild> children;
    for (const Field& each : fields)
        children.append({field(each), print::Width::flex(each.flex)});
    return print::row(children);
}

// What the form reads from the application; everything is none on the blank form.
class Source {
public:
    // Keeps a reference and no copy, so the optional passed in must outlive this object. formBody
    // meets this by building it from its own parameter and using it only during the call.
    explicit Source(const std::optional<Admission>& application)
        : m_application(application)
    {
    }

    // Takes a pointer to member, so one method serves every optional column and the check for a
    // missing application stands in one place.
    std::optional<QString> main(std::optional<QString> Admission::*column) const
    {
        return m_application ? (*m_application).*column : std::nullopt;
    }
    std::optional<QString> name(QString Admission::*column) const
    {
        // The column is a plain QString, so it is wrapped in an optional to give both branches a
        // common type; without that the conditional would not compile.
        return m_application ? std::optional((*m_application).*column) : std::nullopt;
    }
    // For values looked up by a string key instead of a column of their own. A misspelt key is not
    // caught by the compiler, unlike a wrong member pointer above.
    std::optional<QString> detail(const QString& name) const
    {
        return m_application ? m_application->detail(name) : std::nullopt;
    }

private:
    const std::optional<Admission>& m_application;
};

// Serves father and mother alike: the prefix selects whose details are read and the title is what
// is printed. All six values come from details, none from columns, which is why the guardian
// cannot use it.
QList<Block> parentBlock(
    const l10n::AppLocalizations& l10n, const Source& source, const QString& prefix, const QString& title)
{
    // Captures by reference, which is sound because the lambda is called only while this function
    // runs.
    auto value
        = [&source, &prefix](const QString& field) { return source.detail(AdmissionDetail::parent(prefix, field)); };
    return {heading(title),
        fieldRow({{l10n.admissionsParentName(), value(u"name"_s), 2},
            {l10n.admissionsParentOccupation(), value(u"occupation"_s)}}),
        fieldRow({{l10n.admissionsParentDateOfBirth(), value(u"date_of_birth"_s)},
            {l10n.admissionsParentPlaceOfBirth(), value(u"place_of_birth"_s)},
            {l10n.admissionsParentPhone(), value(u"phone"_s)}}),
        fieldRow({{l10n.admissionsParentEmail(), value(u"email"_s)}})};
}

// Lays the form out from top to bottom. The labels and rows are the same with or without an
// application; only the values differ, so a blank and a filled form keep the same structure.
QList<Block> formBody(const l10n::AppLocalizations& l10n, const std::optional<Admission>& application)
{
    const Source source(application);
    // The stored gender is turned into a printed word first. An unrecognised one becomes an empty
    // text, which field prints as a blank line.
    const std::optional<QString> sex
        = application ? std::optional(pdf::sexText(l10n, application->gender)) : std::nullopt;
    QList<Block> body {heading(l10n.admissionsCandidate()),
        fieldRow({{l10n.admissionsLastName(), source.name(&Admission::lastName)},
            {l10n.admissionsFirstName(), source.name(&Admission::firstName)}, {l10n.admissionsGender(), sex}}),
        fieldRow({{l10n.admissionsDateOfBirth(), source.main(&Admission::dateOfBirth)},
            {l10n.admissionsPlaceOfBirth(), source.detail(u"place_of_birth"_s)},
            {l10n.admissionsNationality(), source.detail(u"nationality"_s)}}),
        fieldRow({{l10n.studentRegionOfOrigin(), source.detail(u"region_of_origin"_s)},
            {l10n.studentDivisionOfOrigin(), source.detail(u"division_of_origin"_s)},
            {l10n.admissionsAppliedClass(), source.main(&Admission::appliedClassName)}}),
        fieldRow({{l10n.admissionsHomeAddress(), source.detail(u"home_address"_s)}}),
        heading(l10n.admissionsPrevious()),
        fieldRow({{l10n.admissionsPreviousSchool(), source.main(&Admission::previousSchool), 2},
            {l10n.admissionsPreviousClass(), source.main(&Admission::previousClass)}})};
    body << parentBlock(l10n, source, u"father"_s, l10n.admissionsFather())
         << parentBlock(l10n, source, u"mother"_s, l10n.admissionsMother());
    // The guardian's name, phone and email are columns of the application, while the relationship,
    // birth data and occupation are details, so each row has to pick the right accessor.
    body << heading(l10n.admissionsGuardianOther())
         << fieldRow({{l10n.admissionsParentName(), source.main(&Admission::guardianName), 2},
                {l10n.admissionsGuardianRelationship(), source.detail(u"guardian_relationship"_s)}})
         << fieldRow({{l10n.admissionsParentDateOfBirth(), source.detail(u"guardian_date_of_birth"_s)},
                {l10n.admissionsParentPlaceOfBirth(), source.detail(u"guardian_place_of_birth"_s)},
                {l10n.admissionsParentOccupation(), source.detail(u"guardian_occupation"_s)}})
         << fieldRow({{l10n.admissionsGuardianPhone(), source.main(&Admission::guardianPhone)},
                {l10n.admissionsGuardianEmail(), source.main(&Admission::guardianEmail)}});
    // Decision and signature are always none, so they stay blank for handwriting even on a filled
    // form. The date alone is filled, from appliedOn.
    body << print::spacer(4) << print::column({print::spacer(3.5), print::rule(1, Qt::black), print::spacer(3.5)})
         << heading(l10n.admissionsOfficeUse())
         << fieldRow({{l10n.admissionsDecision(), std::nullopt, 2}, {l10n.admissionsSignature(), std::nullopt},
                {l10n.admissionsDate(), source.main(&Admission::appliedOn)}});
    return body;
}

} // namespace

// The parameters are taken by value because this is a coroutine: they then live in its frame
// across each co_await, where references to a caller's temporaries could dangle.
QCoro::Task<QByteArray> admissionFormPdf(DocumentCatalogue catalogue, print::SchoolLetterhead letterhead,
    QString printedBy, std::optional<Admission> application)
{
    const print::PdfTheme theme = co_await print::pdfTheme();
    // Borrowed from the catalogue parameter, which must not be null and which stays alive until
    // the coroutine ends.
    const l10n::AppLocalizations& l10n = *catalogue;
    print::PdfDocument document
        = pdf::framedDocument(theme, catalogue, letterhead, printedBy, l10n.admissionsFormTitle());
    for (const Block& block : formBody(l10n, application))
        document.add(block);
    // The document and the pending build are both locals of the coroutine, so they stay alive
    // until the bytes are ready.
    auto made = document.build();
    co_return co_await made;
}

} // namespace quillora::admissions
