// The final admission list: the count of admitted candidates and one ruled line for each, in list order.
#include "core/print/pdf_blocks.h"
#include "core/print/pdf_theme.h"
#include "core/widgets/list_texts.h"
#include "features/admissions/domain/admission_list_order.h"
#include "features/admissions/presentation/admission_documents.h"
#include "features/admissions/presentation/admission_pdf_frame.h"
#include "l10n/app_localizations.h"

using namespace Qt::StringLiterals;

namespace quillora::admissions {
namespace {

using print::Block;
using print::FontFace;

// The share of the line each column takes: number, name, sex, code, level, class.
const QList<double> columnFlex {1, 6, 2, 3, 3, 3};

// Cells side by side, centred on the line, over a thin rule; no vertical rules.
Block line(const QStringList& cells, const print::TextStyle& style)
{
    // Builds both the heading row and the data rows, so their columns line up. The shares add up
    // to 18, which gives the name 6/18, a third of the line; a cell beyond the listed shares would
    // get 2.
    QList<print::RowChild> children;
    for (qsizetype i = 0; i < cells.size(); ++i)
        children.append({print::box(print::text(cells[i], style), {.padding = QMarginsF(3, 4, 3, 4)}),
            print::Width::flex(columnFlex.value(i, 2))});
    return print::column({print::row(children, 0, print::VAlign::center), print::rule(0.5, pdf::ruleGrey)});
}

// The order of the cells must match columnFlex and the heading row.
QStringList cellsOf(const l10n::AppLocalizations& l10n, const Admission& application, qsizetype number,
    const QHash<QString, QString>& studentCodes)
{
    // The studentId is tested first because reading an empty optional is undefined. Without an id,
    // or with an id the hash lacks, the code is none.
    const std::optional<QString> code = application.studentId && studentCodes.contains(*application.studentId)
        ? std::optional(studentCodes.value(*application.studentId))
        : std::nullopt;
    return {QString::number(number), application.fullName(), pdf::sexText(l10n, application.gender),
        widgets::shortCode(code), application.levelName.value_or(QString()),
        application.appliedClassName.value_or(QString())};
}

} // namespace

QCoro::Task<QByteArray> admissionListPdf(QList<Admission> applications, DocumentCatalogue catalogue,
    print::SchoolLetterhead letterhead, QString printedBy, QHash<QString, QString> studentCodes, QString subtitle)
{
    const print::PdfTheme theme = co_await print::pdfTheme();
    const l10n::AppLocalizations& l10n = *catalogue;
    print::PdfDocument document
        = pdf::framedDocument(theme, catalogue, letterhead, printedBy, l10n.admissionsListTitle());
    // The space goes with the subtitle, so an empty one leaves no gap above the count.
    if (!subtitle.isEmpty()) {
        document.add(print::text(subtitle, {FontFace::regular, 10, pdf::labelGrey}));
        document.add(print::spacer(6));
    }
    // The count must be read before the list is moved from below; afterwards its size could not be
    // relied on.
    document.add(print::text(l10n.admissionsListAdmittedCount(int(applications.size())), {FontFace::bold, 10}));
    document.add(print::spacer(8));
    document.add(line({u"#"_s, l10n.admissionsListName(), l10n.admissionsListSex(), l10n.admissionsListCode(),
                          l10n.admissionsListLevel(), l10n.admissionsListClass()},
        {FontFace::bold, 9, pdf::headingGrey}));
    // Sorting comes before numbering, so the printed numbers follow the list order and not the
    // order in which the applications were passed.
    const QList<Admission> ordered = admissionListOrder(std::move(applications));
    const print::TextStyle data {FontFace::regular, 9.5};
    // Index 0 prints as number 1. With no applications the loop adds nothing and the page ends at
    // the heading row.
    for (qsizetype i = 0; i < ordered.size(); ++i)
        document.add(line(cellsOf(l10n, ordered[i], i + 1, studentCodes), data));
    auto made = document.build();
    co_return co_await made;
}

} // namespace quillora::admissions
