/*
 * Makes a template's preview picture in one pass: JSON text to template, template and sample card
 * to PDF, first PDF page to PNG. A failure at any step ends in an empty optional instead of an
 * exception.
 */
#include "features/template_design/data/template_thumbnail.h"

#include "core/pdf_pages/pdf_pages.h"
#include "features/reportcards/data/pdf/card_pdf.h"
#include "l10n/app_localizations.h"
#include "quillora_domain/report_template/report_template.h"
#include "quillora_domain/reportcards/report_card_document.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

namespace quillora::template_design {

namespace {

// Page 0 of the PDF at the resolution, on white, as PNG; none when the bytes hold no page.
std::optional<QByteArray> firstPagePng(const QByteArray& pdf, int dpi)
{
    // PDF sizes are in points, 72 to the inch. At 48 dpi a page of 595 x 842 points becomes 397 x
    // 561 pixels after rounding.
    const QImage flat = pdf::pdfPages().firstPage(pdf, [dpi](QSizeF points) {
        return QSize(qRound(points.width() * dpi / 72.0), qRound(points.height() * dpi / 72.0));
    });
    if (flat.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer target(&png);
    target.open(QIODevice::WriteOnly);
    if (!flat.save(&target, "PNG"))
        return std::nullopt;
    return png;
}

} // namespace

QCoro::Task<std::optional<QByteArray>> renderTemplatePicture(ThumbnailKey key, int dpi)
{
    // The block also spans the co_await, so an exception thrown while the card is being rendered
    // becomes an empty result too.
    try {
        QJsonParseError error;
        const QJsonDocument json = QJsonDocument::fromJson(key.json.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !json.isObject())
            co_return std::nullopt;
        domain::templates::ReportTemplate layout = domain::templates::ReportTemplate::fromJson(json.object());
        // The renderer takes the catalogue by reference; this coroutine owns it and keeps it alive
        // across the co_await below.
        const std::unique_ptr<l10n::AppLocalizations> catalogue = l10n::l10nForDocument(key.language);
        QList<reportcards::ReportCardDocument> cards {reportcards::ReportCardDocument::sample(10)};
        auto rendering = reportcards::renderReportCards(std::move(cards), *catalogue, std::move(layout));
        const QByteArray pdf = co_await rendering;
        co_return firstPagePng(pdf, dpi);
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace quillora::template_design
