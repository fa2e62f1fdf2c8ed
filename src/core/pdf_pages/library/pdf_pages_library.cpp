// The library data/pdf_pages: PDF pages read with Qt Pdf, opened by the application on first use.
#include "core/pdf_pages/pdf_pages.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>

namespace quillora::pdf {
namespace {

class PagesView final : public QPdfView, public PdfPagesView {
public:
    explicit PagesView(QWidget* parent)
        : QPdfView(parent)
        , m_document(new QPdfDocument(this))
    {
        setPageMode(QPdfView::PageMode::MultiPage);
        setZoomMode(QPdfView::ZoomMode::FitToWidth);
        setDocument(m_document);
    }
    // The document goes first, while the view it reports to is whole: closed under a half-destroyed view, its
    // status signal would reach the view's slots.
    ~PagesView() override
    {
        setDocument(nullptr);
        delete m_document;
    }
    PagesView(const PagesView&) = delete;
    PagesView& operator=(const PagesView&) = delete;

    QWidget* widget() override { return this; }

    void setPdf(const QByteArray& pdf) override
    {
        m_document->close();
        delete m_buffer;
        m_pdf = pdf;
        m_buffer = new QBuffer(&m_pdf, this);
        m_buffer->open(QIODevice::ReadOnly);
        m_document->load(m_buffer);
    }

private:
    QPdfDocument* m_document;
    QByteArray m_pdf;
    QBuffer* m_buffer = nullptr;
};

class Pages final : public PdfPages {
public:
    QImage firstPage(const QByteArray& pdf, const std::function<QSize(QSizeF)>& pixels) const override
    {
        QBuffer source;
        source.setData(pdf);
        if (!source.open(QIODevice::ReadOnly))
            return {};
        QPdfDocument document;
        document.load(&source);
        if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1)
            return {};
        const QImage page = document.render(0, pixels(document.pagePointSize(0)));
        if (page.isNull())
            return {};
        QImage flat(page.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, page);
        return flat;
    }

    PdfPagesView* createView(QWidget* parent) const override { return new PagesView(parent); }
};

} // namespace
} // namespace quillora::pdf

// Matches PdfPagesEntry.
extern "C" Q_DECL_EXPORT const quillora::pdf::PdfPages* quillora_pdf_pages()
{
    static const quillora::pdf::Pages pages;
    return &pages;
}
