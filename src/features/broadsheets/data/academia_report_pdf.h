#pragma once

#include "core/print/pdf_block.h"
#include "core/print/school_letterhead.h"
#include "features/broadsheets/domain/sheet_heading.h"
#include "quillora_domain/broadsheets/broadsheet.h"

#include <QByteArray>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::broadsheets {

// The broadsheet as an A4 portrait academic report: the title block, the sheet's figures and every table of
// acReportSections (the department table when the heading shows department averages). Fails as
// buildBroadsheetPdf does.
[[nodiscard]] QCoro::Task<QByteArray> buildAcademiaReportPdf(SheetHeading heading, print::SchoolLetterhead letterhead,
    Broadsheet sheet, std::shared_ptr<const l10n::AppLocalizations> catalogue,
    std::optional<print::Block> firstPageLetterhead = std::nullopt);
// The broadsheet as A4 portrait analytics: the title block, the sheet's figures, the top and weakest pupils, then
// bar charts of the subjects, the classes (with more than one), the departments (when the heading shows them and
// there are two or more) and the spread of averages. The caller titles it with the analytics title.
[[nodiscard]] QCoro::Task<QByteArray> buildAcademiaAnalyticsPdf(SheetHeading heading,
    print::SchoolLetterhead letterhead, Broadsheet sheet, std::shared_ptr<const l10n::AppLocalizations> catalogue,
    std::optional<print::Block> firstPageLetterhead = std::nullopt);

} // namespace quillora::broadsheets
