/*
 * Builds PDF files from report cards. Each card becomes one section of a print document, made of
 * its drawn blocks, a footer, a painted background and, if the template asks, a border. The
 * renderers of one call share a single template and catalogue, while each holds its own card. The
 * document is built after the loop's temporary renderers are gone, so the callbacks of a section
 * hold their own copies.
 */
#include "features/reportcards/data/pdf/card_pdf.h"

#include "core/localization/document_language.h"
#include "core/print/pdf_document.h"
#include "core/print/pdf_theme.h"
#include "features/reportcards/data/pdf/card_blocks.h"
#include "features/reportcards/data/pdf/card_render.h"
#include "features/reportcards/data/pdf/page_decoration.h"
#include "l10n/catalogues.h"

using namespace Qt::StringLiterals;

namespace quillora::reportcards {

namespace {

print::PdfSection cardSection(const pdf::CardRender& render)
{
    const domain::templates::ReportTemplate& layout = render.layout();
    print::PdfSection section;
    section.content = render.body();
    section.footer = [render](const print::PageContext& page) { return render.footer(page); };
    // Looked up once per card instead of at each painting; with the watermark off, a null image is
    // passed on.
    const QImage badge = layout.style.watermark ? pdf::usablePicture(render.document().images.badge) : QImage();
    // The paper is painted first, so that the watermark lies over it.
    section.background = [style = layout.style, badge](QPainter& painter, QSizeF page) {
        pdf::paintPaper(painter, page, style);
        pdf::paintWatermark(painter, page, badge);
    };
    if (layout.style.pageBorder != domain::templates::PageBorder::none) {
        section.foreground = [border = layout.style.pageBorder, accent = render.accent()](
                                 QPainter& painter, QSizeF page) { pdf::paintBorder(painter, page, border, accent); };
    }
    return section;
}

} // namespace

QByteArray emptyPdf()
{
    // The catalogue and an empty page tree, with the offsets of the cross-reference table.
    const QByteArray objects[] = {"1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n",
        "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n"};
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    // Each offset is taken before its object is appended. The header line has 9 bytes and the
    // first object 49, so the offsets are 9 and 58, and the table starts at 110.
    for (const QByteArray& object : objects) {
        offsets.append(pdf.size());
        pdf += object;
    }
    const qsizetype table = pdf.size();
    pdf += "xref\n0 3\n0000000000 65535 f \n";
    // PDF wants entries of exactly 20 bytes, so the padding to ten digits and the space before the
    // line break must stay: offset 9 gives "0000000009 00000 n ".
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n";
    return pdf;
}

QCoro::Task<QByteArray> renderReportCards(
    QList<ReportCardDocument> cards, const l10n::AppLocalizations& catalogue, domain::templates::ReportTemplate layout)
{
    auto themeTask = print::pdfTheme();
    const print::PdfTheme theme = co_await themeTask;
    if (cards.isEmpty())
        co_return emptyPdf();
    const auto shared = pdf::ownCatalogue(catalogue);
    const auto sharedLayout = std::make_shared<const domain::templates::ReportTemplate>(std::move(layout));
    const double margin = sharedLayout->margin;
    print::PdfDocument document(theme, {false, QMarginsF(margin, margin, margin, margin)});
    // Must come before the loop, which moves the cards out of the list. The list is not empty
    // here, so first() is valid.
    document.setTitle(cards.size() == 1 ? cards.first().student.fullName() : cards.first().placement.name);
    for (ReportCardDocument& card : cards)
        document.addSection(cardSection(
            pdf::CardRender(std::make_shared<const ReportCardDocument>(std::move(card)), sharedLayout, shared)));
    auto buildTask = document.build();
    co_return co_await buildTask;
}

QCoro::Task<print::Block> renderTemplateBlock(domain::templates::BlockPtr block, ReportCardDocument card,
    const l10n::AppLocalizations& catalogue, domain::templates::ReportTemplate layout)
{
    auto themeTask = print::pdfTheme();
    co_await themeTask;
    const pdf::CardRender render(std::make_shared<const ReportCardDocument>(std::move(card)),
        std::make_shared<const domain::templates::ReportTemplate>(std::move(layout)), pdf::ownCatalogue(catalogue));
    // A null block gives a spacer of no height, so the caller still gets something to place.
    co_return block ? render.block(*block) : print::spacer(0);
}

} // namespace quillora::reportcards
