#pragma once

#include "core/print/pdf_block.h"
#include "core/print/school_letterhead.h"
#include "features/broadsheets/domain/sheet_heading.h"
#include "quillora_domain/broadsheets/broadsheet.h"

#include <QByteArray>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::broadsheets {

// The column headings of the master sheet, left to right: number, name, repeater, absences, each department's
// subjects (and its average when the heading shows department averages), average, rank and remark.
[[nodiscard]] QStringList broadsheetHeadings(
    const SheetHeading& heading, const Broadsheet& sheet, const l10n::AppLocalizations& catalogue);

// The broadsheet as an A4 landscape master sheet in the catalogue's language(s): the title block, one line per
// pupil (number, name with birth date, and the class when the sheet has several, repeater, absences, every subject
// mark, department averages when the heading asks, average, rank, remark) under a heading row that repeats on
// every page, and the box of the sheet's figures. `firstPageLetterhead` replaces the school letterhead on page 1.
// Fails when the fonts cannot be loaded or the PDF cannot be written.
[[nodiscard]] QCoro::Task<QByteArray> buildBroadsheetPdf(SheetHeading heading, print::SchoolLetterhead letterhead,
    Broadsheet sheet, std::shared_ptr<const l10n::AppLocalizations> catalogue,
    std::optional<print::Block> firstPageLetterhead = std::nullopt);

} // namespace quillora::broadsheets
