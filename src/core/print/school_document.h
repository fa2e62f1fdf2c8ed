#pragma once

#include "core/print/pdf_document.h"
#include "core/print/school_letterhead.h"

#include <QDateTime>

#include <memory>
#include <optional>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::print {

// The frame every printed school document shares: the letterhead and the title on page 1, a short line of
// school and title on the later pages, and on every page a footer of who printed it and when, the page
// number and the brand line. The catalogue (English, French or bilingual) chooses the header's form and the
// language of every text of the frame.
struct SchoolDocument {
    SchoolLetterhead letterhead;
    QString title;
    std::shared_ptr<const l10n::AppLocalizations> catalogue;
    std::optional<QString> subtitle;
    std::optional<QString> printedBy;
    std::optional<QDateTime> printedAt; // local time

    [[nodiscard]] Block header(const PageContext& page) const;
    [[nodiscard]] Block footer(const PageContext& page) const;
};

// The footer's stamp: "2024-03-05 14:07".
[[nodiscard]] QString footerStamp(const QDateTime& time);

// The product's brand line, small and monospaced, centred under the footer.
[[nodiscard]] Block pdfBrandMark(const l10n::AppLocalizations& catalogue);

} // namespace quillora::print
