// Sixty report cards of 15 subjects drawn to one PDF with the standard template (renderReportCards: fonts, the
// template's blocks, the results table, the footer's "n / N" in two passes), against the raw QPdfWriter rate of
// the same content in the same run: one page per card with the letterhead, the title, the pupil's particulars, the
// table's header and 15 lines of six cells with their grid, the result strip and the signature boxes, written
// with QPainter::drawText and drawLine at fixed places. Both are quoted in cards per second; "ratio" is the
// renderer's rate over the raw rate.
#include "core/async/run_task.h"
#include "core/print/pdf_theme.h"
#include "features/reportcards/data/pdf/card_pdf.h"
#include "l10n/catalogues.h"
#include "quillora_domain/report_template/builtin_templates.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFont>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

using namespace Qt::StringLiterals;
using namespace quillora;

namespace {

constexpr int kCards = 60;
std::map<std::string, double> figures;

QList<reportcards::ReportCardDocument> cards()
{
    QList<reportcards::ReportCardDocument> made;
    for (int i = 0; i < kCards; ++i) {
        reportcards::ReportCardDocument card = reportcards::ReportCardDocument::sample(15);
        card.student.id = u"p%1"_s.arg(i);
        card.student.firstName = u"Pupil%1"_s.arg(i);
        card.placement.rank = i + 1;
        made.append(card);
    }
    return made;
}

QByteArray raw(const QList<reportcards::ReportCardDocument>& documents)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(1200);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(), QPageLayout::Point));
    QPainter painter(&writer);
    const double k = 1200.0 / 72;
    painter.scale(k, k);
    QFont regular(u"Inter"_s);
    regular.setPointSizeF(9 / k); // the painter is scaled to points
    QFont bold = regular;
    bold.setBold(true);
    const auto put = [&](double x, double y, double w, const QString& text, bool heavy = false) {
        painter.setFont(heavy ? bold : regular);
        painter.drawText(QRectF(x, y, w, 14), Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    bool first = true;
    for (const auto& card : documents) {
        if (!first)
            writer.newPage();
        first = false;
        put(28, 28, 539, card.school.name.toUpper(), true);
        put(28, 44, 539, u"PO Box 123, Bamenda, North-West, Cameroon"_s);
        put(28, 70, 539, u"REPORT CARD "_s + card.term.name.toUpper(), true);
        put(28, 86, 539, u"School year "_s + card.term.yearLabel);
        const QStringList particulars {card.student.fullName().toUpper(), card.student.studentCode.value_or(QString()),
            u"17/04/2011 at Bamenda"_s, u"Female"_s, card.placement.name, QString::number(card.placement.classSize),
            u"No"_s, card.placement.master.value_or(QString())};
        for (int i = 0; i < particulars.size(); ++i)
            put(28 + (i % 2) * 240, 110 + (i / 2) * 14, 230, particulars[i], i == 0);
        const double top = 180;
        const double widths[] = {295, 42, 42, 50, 30, 50, 30};
        const QStringList heads {
            u"Subject"_s, u"Sequence 1"_s, u"Sequence 2"_s, u"Average /20"_s, u"Coeff"_s, u"Weighted"_s, u"Rank"_s};
        double x = 28;
        for (int c = 0; c < 7; ++c) {
            put(x + 3, top, widths[c] - 6, heads[c], true);
            x += widths[c];
        }
        for (int r = 0; r < card.lines.size(); ++r) {
            const auto& line = card.lines[r];
            const QStringList cells {line.subjectName, QString::number(*line.marks[0].mark),
                QString::number(*line.marks[1].mark), QString::number(*line.average, 'f', 1),
                QString::number(line.coefficient), QString::number(*line.weighted, 'f', 1),
                QString::number(*line.rank)};
            x = 28;
            for (int c = 0; c < 7; ++c) {
                put(x + 3, top + 16 + r * 16, widths[c] - 6, cells[c], c == 3);
                x += widths[c];
            }
            painter.drawLine(QPointF(28, top + 16 + r * 16), QPointF(567, top + 16 + r * 16));
        }
        x = 28;
        for (int c = 0; c <= 7; ++c) {
            painter.drawLine(QPointF(x, top), QPointF(x, top + 16 + card.lines.size() * 16));
            x += c < 7 ? widths[c] : 0;
        }
        const double strip = top + 30 + card.lines.size() * 16;
        const QStringList values {u"12.4 / 20"_s, QString::number(card.placement.rank) + u" of 42"_s, u"11.4"_s,
            u"17.8"_s, u"4.2"_s, u"PASS"_s};
        for (int i = 0; i < values.size(); ++i) {
            put(28 + i * 90, strip, 88, u"General average"_s);
            put(28 + i * 90, strip + 14, 88, values[i], true);
        }
        for (int i = 0; i < 3; ++i) {
            painter.drawRect(QRectF(28 + i * 182, strip + 60, 175, 90));
            put(28 + i * 182, strip + 64, 175, QStringList {u"Parent"_s, u"Class master"_s, u"Principal"_s}[i], true);
        }
        put(28, 800, 539, u"1 / 60"_s);
    }
    painter.end();
    return bytes;
}

void CardsToPdf(benchmark::State& state)
{
    print::setPdfAssetsFolder(QStringLiteral(QUILLORA_BENCH_ASSETS));
    [[maybe_unused]] const auto theme = async::runTask(print::pdfTheme());
    const QList<reportcards::ReportCardDocument> documents = cards();
    const l10n::AppLocalizationsEn english;
    const auto& standard = domain::templates::BuiltinTemplates::byId(u"builtin:standard"_s);
    double rendered = 0;
    double reference = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QByteArray pdf = async::runTask(reportcards::renderReportCards(documents, english, standard));
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(pdf.size());
        rendered += ms;
        timer.restart();
        const QByteArray plain = raw(documents);
        reference += double(timer.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(plain.size());
        state.SetIterationTime(ms / 1e3);
    }
    const double n = double(state.iterations());
    state.counters["render_ms"] = rendered / n;
    state.counters["raw_ms"] = reference / n;
    state.counters["ratio"] = reference / rendered;
    figures["60 cards: renderReportCards (ms)"] = rendered / n;
    figures["60 cards: raw QPdfWriter (ms)"] = reference / n;
    figures["60 cards: renderer rate / raw rate"] = reference / rendered;
}

} // namespace

BENCHMARK(CardsToPdf)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [name, value] : figures)
        std::printf("%s: %.3f\n", name.c_str(), value);
    return 0;
}
