#pragma once

#include "core/print/pdf_block.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QMarginsF>
#include <QString>

#include <functional>

class QPainter;

namespace quillora::print {

class PrintJob;

// A4 turned or not, with margins in points.
struct PageFormat {
    bool landscape = false;
    QMarginsF margins {28, 28, 28, 40};

    // 595.28 by 841.89 points, or turned.
    [[nodiscard]] QSizeF pageSize() const;
};

// The page a header or footer is built for: its number from 1, and the number of pages (0 while the first
// layout pass counts them).
struct PageContext {
    int pageNumber = 1;
    int pageCount = 0;
};
using PageBlockBuilder = std::function<Block(const PageContext& page)>;
// Paints over a whole page, margins ignored, in points from the page's top-left corner.
using PagePainter = std::function<void(QPainter& painter, QSizeF page)>;

// Content that starts on a new page, with the footer of its pages (none: the document's) and what is painted
// under and over each of them.
struct PdfSection {
    QList<Block> content;
    PageBlockBuilder footer;
    PagePainter background; // under the content
    PagePainter foreground; // over the content, the header and the footer
};

// A multi-page document: a header and a footer built for every page, and content that flows over as many
// pages as it needs. Laid out twice so that every page knows the number of pages.
class PdfDocument {
public:
    PdfDocument(PdfTheme theme, PageFormat format);

    void setHeader(PageBlockBuilder header) { m_header = std::move(header); }
    void setFooter(PageBlockBuilder footer) { m_footer = std::move(footer); }
    void setTitle(QString title) { m_title = std::move(title); }
    void add(Block block) { m_content.append(std::move(block)); }
    // After the content added with add(), if any. Pages are numbered through the whole document.
    void addSection(PdfSection section) { m_sections.append(std::move(section)); }

    // The PDF file, made on this thread; the pages made are told to `job`, which may cancel the making
    // (PrintCancelled). Throws std::runtime_error when the PDF cannot be written.
    [[nodiscard]] QByteArray save(PrintJob* job = nullptr) const;

    // The PDF file, made on the print thread so that the interface goes on answering, for the print in
    // progress (currentPrintJob) if any. Fails as save() does.
    [[nodiscard]] QCoro::Task<QByteArray> build() const;

private:
    PdfTheme m_theme;
    PageFormat m_format;
    PageBlockBuilder m_header;
    PageBlockBuilder m_footer;
    QString m_title;
    QList<Block> m_content;
    QList<PdfSection> m_sections;
};

// The PDF with every page's media box set to `exactPoints` where the writer wrote `writtenPoints` (whole
// points): the same number of bytes, so the file's offsets hold.
[[nodiscard]] QByteArray withExactMediaBox(QByteArray pdf, QSizeF writtenPoints, QSizeF exactPoints);

} // namespace quillora::print
