#pragma once

#include "core/print/pdf_blocks.h"
#include "quillora_domain/report_template/report_block.h"
#include "quillora_domain/report_template/report_template.h"
#include "quillora_domain/reportcards/report_card_document.h"

#include <QByteArray>
#include <QList>

#include <QCoro/QCoroTask>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::reportcards {

// One PDF of the cards, each starting on a new A4 page with the template's margin, decoration, blocks and footer;
// pages are numbered through the whole document. No cards give a valid PDF without pages. A font that cannot be
// read fails the call.
QCoro::Task<QByteArray> renderReportCards(
    QList<ReportCardDocument> cards, const l10n::AppLocalizations& catalogue, domain::templates::ReportTemplate layout);

// One block of a template drawn for a card with its frame, for a PDF of another kind that places it.
QCoro::Task<print::Block> renderTemplateBlock(domain::templates::BlockPtr block, ReportCardDocument card,
    const l10n::AppLocalizations& catalogue, domain::templates::ReportTemplate layout);

// A PDF file that holds no page.
QByteArray emptyPdf();

} // namespace quillora::reportcards
