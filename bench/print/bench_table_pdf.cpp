// A printed list of 2,000 pupils in four columns (name, class, gender, age), about 45 A4 portrait pages:
//  - buildTablePdf: the school frame, the summary strip and the table with its repeated header row, two passes
//    for "page n of m", saved to PDF bytes;
//  - the reference: the same rows as an HTML table in a QTextDocument printed to a QPdfWriter on A4 with the same
//    margins (QTextDocument::print), in the same run.
// Both are quoted in pages per second; "ratio" is the print layer's pages per second over the reference's.
#include "core/async/run_task.h"
#include "core/print/pdf_theme.h"
#include "core/print/table_print.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QPageLayout>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;
using namespace quillora;

namespace {

constexpr int kRows = 2000;

print::PrintableTable pupils()
{
    print::PrintableTable table;
    table.headers = {u"Name"_s, u"Class"_s, u"Gender"_s, u"Age"_s};
    table.numericColumns = {3};
    table.flexWeights = {3, 2, 1, 1};
    for (int i = 0; i < kRows; ++i)
        table.rows.append({u"Pupil %1 Mbarga"_s.arg(i + 1, 4, 10, QChar(u'0')), u"Form %1"_s.arg(1 + i % 5),
            i % 3 ? u"F"_s : u"M"_s, QString::number(11 + i % 7)});
    return table;
}

int pageCount(const QByteArray& pdf)
{
    static const QRegularExpression page(u"/Type\\s*/Page[^s]"_s);
    return int(QString::fromLatin1(pdf).count(page));
}

QString html(const print::PrintableTable& table)
{
    QString text = u"<h3 align=center>LYCÉE DE BONABÉRI</h3><p align=center>Student list</p>"
                   "<table border=1 cellspacing=0 cellpadding=5 width=100%><thead><tr><th>No.</th>"_s;
    for (const QString& header : table.headers)
        text += u"<th>"_s + header.toHtmlEscaped() + u"</th>"_s;
    text += u"</tr></thead>"_s;
    int n = 0;
    for (const QStringList& row : table.rows) {
        text += u"<tr><td align=right>"_s + QString::number(++n) + u"</td>"_s;
        for (const QString& cell : row)
            text += u"<td>"_s + cell.toHtmlEscaped() + u"</td>"_s;
        text += u"</tr>"_s;
    }
    return text + u"</table>"_s;
}

void BM_TablePdf(benchmark::State& state)
{
    print::setPdfAssetsFolder(QStringLiteral(QUILLORA_BENCH_ASSETS));
    const print::PrintableTable table = pupils();
    print::SchoolLetterhead letterhead;
    letterhead.schoolName = u"Lycée de Bonabéri"_s;
    letterhead.schoolCode = u"X"_s;
    [[maybe_unused]] const auto theme = async::runTask(print::pdfTheme()); // fonts loaded once, as in the application

    // The reference: QTextDocument::print of the same table.
    const QString markup = html(table);
    QElapsedTimer timer;
    qint64 referenceNs = 0;
    int referencePages = 0;
    for (int i = 0; i < 2; ++i) {
        timer.start();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageLayout(QPageLayout(
            QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(28, 28, 28, 40), QPageLayout::Point));
        QTextDocument document;
        document.setHtml(markup);
        document.print(&writer);
        buffer.close();
        referenceNs += timer.nsecsElapsed();
        referencePages = pageCount(bytes);
    }
    const double referencePagesPerSecond = referencePages / (referenceNs / 2 / 1e9);

    qint64 totalNs = 0;
    int runs = 0;
    int pages = 0;
    for (auto _ : state) {
        print::TablePdfRequest request;
        request.language = l10n::DocumentLanguage::en;
        request.letterhead = letterhead;
        request.printedBy = u"Ada Fon"_s;
        request.schoolName = letterhead.schoolName;
        request.table = table;
        request.title = u"Student list"_s;
        timer.start();
        const QByteArray pdf = async::runTask(print::buildTablePdf(std::move(request)));
        totalNs += timer.nsecsElapsed();
        ++runs;
        pages = pageCount(pdf);
    }
    const double pagesPerSecond = pages / (totalNs / double(runs) / 1e9);
    state.counters["rows"] = kRows;
    state.counters["pages"] = pages;
    state.counters["pages_per_s"] = pagesPerSecond;
    state.counters["qtextdocument_pages"] = referencePages;
    state.counters["qtextdocument_pages_per_s"] = referencePagesPerSecond;
    state.counters["ratio"] = pagesPerSecond / referencePagesPerSecond;
}

BENCHMARK(BM_TablePdf)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
