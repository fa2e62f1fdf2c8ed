#pragma once

#include "core/print/pdf_document.h"
#include "core/print/school_letterhead.h"
#include "features/broadsheets/domain/sheet_heading.h"
#include "quillora_domain/broadsheets/broadsheet.h"

#include <memory>
#include <optional>

namespace quillora::l10n {
class AppLocalizations;
}

// What the broadsheet, report and analytics documents share: the page frame, the title block and the summary box.
namespace quillora::broadsheets {

// An A4 document (margins 28 pt, 40 pt at the foot) in the school's frame: on page 1 the first-page letterhead when
// given, else the school letterhead (without the title, which the body's title block prints), on later pages the
// line of school and title; the school document's footer.
[[nodiscard]] print::PdfDocument sheetDocument(print::PdfTheme theme, bool landscape, const SheetHeading& heading,
    const print::SchoolLetterhead& letterhead, std::shared_ptr<const l10n::AppLocalizations> catalogue,
    std::optional<print::Block> firstPageLetterhead);
// The centred title, subtitle and class master lines.
[[nodiscard]] print::Block sheetTitle(const SheetHeading& heading);
// The six figures of the sheet side by side in a thin grey frame.
[[nodiscard]] print::Block sheetSummary(const Broadsheet& sheet, const l10n::AppLocalizations& catalogue);

} // namespace quillora::broadsheets
