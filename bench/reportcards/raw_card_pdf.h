#pragma once

#include "quillora_domain/reportcards/report_card_document.h"

#include <QByteArray>
#include <QList>

namespace quillora::bench {

// The cards' letterhead, title, particulars, results table with its grid, result strip and signature boxes as
// plain text and lines, one A4 page per card, the way a bare QPdfWriter program would write them.
QByteArray rawCardPdf(const QList<reportcards::ReportCardDocument>& documents);

} // namespace quillora::bench
