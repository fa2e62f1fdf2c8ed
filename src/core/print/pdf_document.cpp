/*
 * Turns blocks, headers and footers into the bytes of a PDF. The asynchronous build copies the
 * document and runs save on a single print thread. There the content is first laid out into pages,
 * repeatedly because headers and footers may show the page count, and only then painted, section
 * layers around the content. The finished bytes get their page size corrected last. Cancelling is
 * checked before each page in both phases and leaves as an exception.
 */
#include "core/print/pdf_document.h"

#include "core/print/pdf_text.h"
#include "core/print/print_job.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

namespace quillora::print {
namespace {

constexpr int resolution = 1200;

// A block with its place in the content area; the top is counted from below the header, not from
// the page edge.
struct Placed {
    Block block;
    double top = 0;
    double height = 0;
};

// One page as laid out, kept until painting. Header and footer may be null; the section index
// leads back to the background and foreground to paint.
struct LaidPage {
    Block header;
    Block footer;
    QList<Placed> content;
    qsizetype section = 0;
};

// Has to match the writer's own spelling to the byte, six decimals included, as withExactMediaBox
// searches for this text.
QByteArray boxText(QSizeF size)
{
    return "/MediaBox [0 0 " + QByteArray::number(size.width(), 'f', 6) + ' '
        + QByteArray::number(size.height(), 'f', 6) + ']';
}

// The one thread documents are made on, kept for the process: its font caches and measuring image last from
// one document to the next, and documents are made one after the other.
QThreadPool& printThread()
{
    // Never deleted, so no destructor waits for it at exit. The expiry of -1 keeps the idle thread
    // alive; a new thread would start with a new measuring image.
    static QThreadPool* pool = [] {
        auto* threads = new QThreadPool();
        threads->setMaxThreadCount(1);
        threads->setExpiryTimeout(-1);
        return threads;
    }();
    return *pool;
}

} // namespace

QSizeF PageFormat::pageSize() const
{
    // 210 by 297 millimetres to the hundredth of a point (Qt gives A4 in whole points).
    const QSizeF a4(595.28, 841.89);
    return landscape ? a4.transposed() : a4;
}

PdfDocument::PdfDocument(PdfTheme theme, PageFormat format)
    : m_theme(std::move(theme))
    , m_format(format)
{
}

QCoro::Task<QByteArray> PdfDocument::build() const
{
    // Carries either the bytes or the exception across the thread boundary.
    struct Made {
        QByteArray bytes;
        std::exception_ptr failure;
    };
    const std::shared_ptr<PrintJob> job = currentPrintJob();
    // The task works on its own copy, so the document may change or go away while the caller is
    // suspended. The job is captured as a shared pointer because save only receives a raw one.
    const PdfDocument copy = *this;
    // The failure comes back as it was raised (QtConcurrent would wrap it): a cancelled print stays one.
    QFuture<Made> making = QtConcurrent::run(&printThread(), [copy, job] {
        try {
            return Made {copy.save(job.get()), nullptr};
        } catch (...) {
            return Made {{}, std::current_exception()};
        }
    });
    Made made = co_await making;
    if (made.failure)
        std::rethrow_exception(made.failure);
    co_return made.bytes;
}

// Runs from start to end on the calling thread; the job may be null, which means no progress and
// no cancelling. The buffer is declared before the writer, and the writer before the painter, so
// that each outlives what uses it.
QByteArray PdfDocument::save(PrintJob* job) const
{
    refreshPdfFonts();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(resolution);
    writer.setCreator(QStringLiteral("Quillora"));
    writer.setTitle(m_title);
    const QPageLayout pageLayout(QPageSize(QPageSize::A4),
        m_format.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(), QPageLayout::Point);
    writer.setPageLayout(pageLayout);

    // Text is measured on an image of the writer's resolution that outlives every writer: Qt's font caches
    // keep measurements by device, and a writer's address is soon reused by the next document's.
    // One per thread, as Qt's font caches are.
    thread_local QImage measuring = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        // Qt takes dots per metre: 1200 per inch are 47244.
        image.setDotsPerMeterX(qRound(resolution / 0.0254));
        image.setDotsPerMeterY(qRound(resolution / 0.0254));
        return image;
    }();
    TextMeasures measures;
    LayoutContext context {&measuring, double(resolution) / 72.0, m_theme, &measures};
    const QSizeF page = m_format.pageSize();
    const QMarginsF& margins = m_format.margins;
    const double width = qMax(0.0, page.width() - margins.left() - margins.right());
    const double pageHeight = qMax(0.0, page.height() - margins.top() - margins.bottom());

    QList<PdfSection> sections;
    // The document's own content becomes the first section. A document with no content and no
    // sections still gets one empty section, and so one page.
    if (!m_content.isEmpty() || m_sections.isEmpty())
        sections.append({m_content, m_footer, {}, {}});
    for (const PdfSection& section : m_sections)
        sections.append(
            {section.content, section.footer ? section.footer : m_footer, section.background, section.foreground});

    // Lays out all sections for an assumed page count. Each section starts on a new page and takes
    // at least one, even when empty.
    auto layOut = [&](int pageCount) {
        QList<LaidPage> pages;
        for (qsizetype s = 0; s < sections.size(); ++s) {
            QList<Block> queue = sections[s].content;
            qsizetype next = 0;
            do {
                if (job)
                    job->throwIfCancelled();
                LaidPage laid;
                laid.section = s;
                const PageContext pageContext {int(pages.size()) + 1, pageCount};
                laid.header = m_header ? m_header(pageContext) : nullptr;
                laid.footer = sections[s].footer ? sections[s].footer(pageContext) : nullptr;
                const double headerHeight = laid.header ? laid.header->height(context, width) : 0;
                const double footerHeight = laid.footer ? laid.footer->height(context, width) : 0;
                const double available = qMax(0.0, pageHeight - headerHeight - footerHeight);
                double y = 0;
                // Every page makes progress: a block that doesn't fit is cut, or waits for the
                // next page, or, when it is first on its page, is placed anyway. With 700 points
                // available and 650 used, a block of 100 is asked to split at 50.
                while (next < queue.size()) {
                    const Block& block = queue[next];
                    const double h = block->height(context, width);
                    if (y + h <= available + layoutEpsilon) {
                        laid.content.append({block, y, h});
                        y += h;
                        ++next;
                        continue;
                    }
                    const bool fresh = laid.content.isEmpty();
                    if (const auto cut = block->split(context, width, available - y, fresh)) {
                        laid.content.append({cut->head, y, cut->head->height(context, width)});
                        // The remainder takes the block's place in the queue and opens the next
                        // page. The reference to the block now refers to that remainder.
                        queue[next] = cut->rest;
                    } else if (fresh) {
                        laid.content.append({block, y, available}); // taller than a page and indivisible: clipped
                        ++next;
                    }
                    break;
                }
                pages.append(std::move(laid));
            } while (next < queue.size());
        }
        return pages;
    };

    // The first pass counts the pages; the next ones lay out with that count until it holds.
    QList<LaidPage> pages = layOut(0);
    // A longer count can make a header or footer higher and so move content. The limit of three
    // ends the search even if the count keeps changing; the last layout is then used.
    for (int pass = 0; pass < 3; ++pass) {
        const int count = int(pages.size());
        pages = layOut(count);
        if (pages.size() == count)
            break;
    }

    QPainter painter;
    if (!painter.begin(&writer))
        throw std::runtime_error("The PDF cannot be written");
    PaintContext paint {painter, context};
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (job) {
            job->throwIfCancelled();
            job->setPages(int(i), int(pages.size()));
        }
        // The writer already has its first page open once painting begins.
        if (i > 0)
            writer.newPage();
        const LaidPage& laid = pages[i];
        const PdfSection& section = sections[laid.section];
        // Section layers draw in points over the full page, margins included; saving and restoring
        // keeps their scale and pens away from the blocks, which scale for themselves.
        auto paintLayer = [&](const PagePainter& layer) {
            if (!layer)
                return;
            painter.save();
            painter.scale(paint.layout.scale, paint.layout.scale);
            layer(painter, page);
            painter.restore();
        };
        paintLayer(section.background);
        double top = margins.top();
        if (laid.header) {
            const double h = laid.header->height(context, width);
            laid.header->paint(paint, QRectF(margins.left(), top, width, h));
            top += h;
        }
        const double footerHeight = laid.footer ? laid.footer->height(context, width) : 0;
        // The same room the layout worked with. The clip cuts off blocks that were placed although
        // too high, and is lifted before the footer is painted.
        const double contentHeight = qMax(0.0, pageHeight - (top - margins.top()) - footerHeight);
        painter.save();
        painter.setClipRect(paint.toDevice(QRectF(margins.left(), top, width, contentHeight)));
        for (const Placed& placed : laid.content)
            placed.block->paint(paint, QRectF(margins.left(), top + placed.top, width, placed.height));
        painter.restore();
        if (laid.footer)
            laid.footer->paint(
                paint, QRectF(margins.left(), margins.top() + pageHeight - footerHeight, width, footerHeight));
        paintLayer(section.foreground);
    }
    // Ending the painter completes the PDF, so it has to come before the buffer is closed and the
    // bytes are taken.
    if (!painter.end())
        throw std::runtime_error("The PDF cannot be written");
    if (job)
        job->setPages(int(pages.size()), int(pages.size()));
    buffer.close();
    return withExactMediaBox(std::move(bytes), pageLayout.fullRectPoints().size(), page);
}

QByteArray withExactMediaBox(QByteArray pdf, QSizeF writtenPoints, QSizeF exactPoints)
{
    const QByteArray written = boxText(writtenPoints);
    const QByteArray exact = boxText(exactPoints);
    // A PDF finds its objects by byte position, so only a text of equal length may be swapped in:
    // 595.000000 and 595.280000 both take ten characters. Otherwise the bytes are returned
    // unchanged.
    if (written.size() == exact.size())
        pdf.replace(written, exact);
    return pdf;
}

} // namespace quillora::print
