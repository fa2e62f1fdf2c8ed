/*
 * Builds what the printed results documents have in common. sheetDocument() sets up the pages with
 * a header and a footer callback, while sheetTitle() and sheetSummary() return blocks for the
 * body. The callbacks hold their data through shared pointers and copies, so the document does not
 * depend on this function's locals once it is returned.
 */
#include "features/broadsheets/data/sheet_frame.h"

#include "core/print/school_document.h"
#include "features/broadsheets/data/academia_format.h"
#include "features/broadsheets/data/sheet_blocks.h"

namespace quillora::broadsheets {

print::PdfDocument sheetDocument(print::PdfTheme theme, bool landscape, const SheetHeading& heading,
    const print::SchoolLetterhead& letterhead, std::shared_ptr<const l10n::AppLocalizations> catalogue,
    std::optional<print::Block> firstPageLetterhead)
{
    print::PdfDocument document(std::move(theme), print::PageFormat {landscape, QMarginsF(28, 28, 28, 40)});
    document.setTitle(heading.title);
    // The title block of the body carries the title and subtitle: the letterhead of page 1 leaves them out, the
    // line of the later pages names the title.
    const auto frame = std::make_shared<const print::SchoolDocument>(
        print::SchoolDocument {letterhead, heading.title, std::move(catalogue), std::nullopt, {}, {}});
    // The catalogue is taken from frame because the parameter was already moved into it and is
    // null by now. The empty title is what sets this page 1 variant apart.
    const auto firstPage = std::make_shared<const print::SchoolDocument>(
        print::SchoolDocument {letterhead, QString(), frame->catalogue, std::nullopt, {}, {}});
    // Captured by value: the callbacks run after this function has returned, and the shared
    // pointers keep both school documents alive for as long as the document holds them.
    document.setHeader([frame, firstPage, firstPageLetterhead](const print::PageContext& page) {
        if (page.pageNumber == 1)
            return firstPageLetterhead ? *firstPageLetterhead : firstPage->header(page);
        return frame->header(page);
    });
    document.setFooter([frame](const print::PageContext& page) { return frame->footer(page); });
    return document;
}

print::Block sheetTitle(const SheetHeading& heading)
{
    QList<print::Block> lines {
        print::text(heading.title, {.face = print::FontFace::bold, .size = 13, .align = Qt::AlignHCenter}),
        print::text(heading.subtitle, {.size = 9, .align = Qt::AlignHCenter}),
    };
    // Without a class master the column has just the title and subtitle lines, with no blank third
    // line.
    if (heading.classMaster)
        lines.append(print::text(*heading.classMaster, {.size = 8.5, .color = sheetGrey42, .align = Qt::AlignHCenter}));
    return print::column(lines);
}

print::Block sheetSummary(const Broadsheet& sheet, const l10n::AppLocalizations& catalogue)
{
    QList<print::RowChild> items;
    for (const auto& [label, value] : acSummaryItems(sheet, catalogue)) {
        // Each figure becomes its own small column, the bold value above its grey label.
        items.append({print::column({
            print::text(value, {.face = print::FontFace::bold, .size = 10, .align = Qt::AlignHCenter}),
            print::text(label, {.size = 7, .color = sheetGrey61, .align = Qt::AlignHCenter}),
        })});
    }
    return print::box(print::row(items, 4, print::VAlign::center),
        {.padding = QMarginsF(6, 5, 6, 5), .borderWidth = 0.5, .borderColor = sheetGrey9E});
}

} // namespace quillora::broadsheets
