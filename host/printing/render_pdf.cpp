/*
 * Loads the PDF afresh from the bytes of each call, then answers with its page count or with one
 * page as PNG; any method other than "pageCount" takes the rendering path.
 */
#include "render_pdf.h"

#include <QBuffer>
#include <QImage>
#include <QPdfDocument>

namespace quillora::host {

engine::MethodResult renderPdf(const engine::MethodCall& call)
{
    QByteArray data = call.argument(QStringLiteral("data")).toByteArray();
    // The document reads from this buffer, so the buffer is declared first and destroyed last.
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready)
        return engine::MethodResult::error(
            QStringLiteral("invalid_pdf"), QStringLiteral("The document cannot be read"));
    if (call.method == QLatin1String("pageCount"))
        return engine::MethodResult::success(document.pageCount());

    const int page = call.argument(QStringLiteral("page")).toInt();
    if (page < 0 || page >= document.pageCount())
        return engine::MethodResult::error(QStringLiteral("invalid_page"), QStringLiteral("No such page"));
    const double scale = qBound(0.05, call.argument(QStringLiteral("scale")).toDouble(), 8.0);
    const QSizeF points = document.pagePointSize(page);
    // A page of 595 by 842 points at scale 2 gives 1190 by 1684 pixels; a tiny page still gets one
    // pixel each way.
    const QSize pixels((points * scale).toSize().expandedTo(QSize(1, 1)));
    const QImage image = document.render(page, pixels);
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    image.save(&out, "PNG");
    return engine::MethodResult::success(png);
}

} // namespace quillora::host
