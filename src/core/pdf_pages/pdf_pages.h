#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <functional>

class QWidget;

namespace quillora::pdf {

// A PDF shown page under page, fitted to the width of the widget.
class PdfPagesView {
public:
    virtual ~PdfPagesView() = default;
    // The widget itself, owned by the parent it was made with.
    virtual QWidget* widget() = 0;
    // Shows `pdf` (its own copy of the bytes).
    virtual void setPdf(const QByteArray& pdf) = 0;
};

// Reading PDF pages, with Qt Pdf. It lives in the library data/pdf_pages, opened on first use, so that Qt Pdf and
// what it brings are not loaded with the application.
class PdfPages {
public:
    virtual ~PdfPages() = default;
    // The first page of `pdf` at the size `pixels` gives for the page's size in points, drawn on white; a null
    // image when the bytes hold no page.
    [[nodiscard]] virtual QImage firstPage(const QByteArray& pdf, const std::function<QSize(QSizeF)>& pixels) const = 0;
    // A new viewer, a child of `parent`.
    [[nodiscard]] virtual PdfPagesView* createView(QWidget* parent) const = 0;
};

// The library's entry function: its one PdfPages, alive as long as the process.
inline constexpr char pdfPagesEntry[] = "quillora_pdf_pages";
using PdfPagesEntry = const PdfPages* (*)();

// Opens the library on the first call (data/ beside the executable); throws std::runtime_error when it cannot be
// opened.
const PdfPages& pdfPages();

} // namespace quillora::pdf
