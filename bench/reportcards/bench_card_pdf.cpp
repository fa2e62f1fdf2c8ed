// Sixty report cards of 15 subjects drawn to one PDF with the standard template (renderReportCards: fonts, the
// template's blocks, the results table, the footer's "n / N" in two passes), against the raw QPdfWriter rate of
// the same content in the same run: one page per card with the letterhead and its rule, the title, the pupil's
// framed particulars with their labels, the table's filled header and 15 lines of seven cells with their grid, the
// result strip, attendance and conduct, the two remarks, the signature boxes and the footer with its brand line,
// written with QPainter::drawText, drawLine, drawRect and fillRect at fixed places. Both are quoted in cards per
// second; "ratio" is the renderer's rate over the raw rate.
#include "core/async/run_task.h"
#include "core/print/pdf_theme.h"
#include "features/reportcards/data/pdf/card_pdf.h"
#include "l10n/catalogues.h"
#include "quillora_domain/report_template/builtin_templates.h"
#include "raw_card_pdf.h"

#include <QApplication>
#include <QElapsedTimer>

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
        const QByteArray plain = bench::rawCardPdf(documents);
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
