// A class of 60 pupils (15 subjects, two sequences of three tests) in the class cards viewer, the way the user
// goes: the viewer opens, computes the class's cards and draws their 60 pages, then prints the whole class to one
// PDF (the same documents, from the class cache). Against it, in the same run, the raw QPdfWriter rate of the same
// 60 cards' content (plain text and lines at fixed places). Quoted in milliseconds and cards per second; "ratio" is
// the viewer's rate over the raw rate, for the whole path and for the print alone.
#include "raw_card_pdf.h"
#include "report_class_fixture.h"
#include "support/local_database_fixture.h"

#include "core/async/run_task.h"
#include "core/print/pdf_theme.h"
#include "core/state/provider_scope.h"
#include "core/theme/quillora_theme.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/auth/presentation/current_person.h"
#include "features/finance/presentation/held_results_providers.h"
#include "features/reportcards/data/class_cards.h"
#include "features/reportcards/data/panel_width_store.h"
#include "features/reportcards/data/report_image_source.h"
#include "features/reportcards/presentation/class_cards_viewer.h"
#include "features/reportcards/presentation/report_providers.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

using namespace Qt::StringLiterals;
using namespace quillora;

namespace {

// Both the number of pupils seeded and the number of cards the viewer must reach. waitFor has no
// time limit, so if the two ever differed the run would never end.
constexpr int kPupils = 60;
std::map<std::string, double> figures;

// Runs the event loop on this thread until the condition holds, in slices of at most about 5 ms.
// The condition is tested first, so one that already holds returns without handling an event.
void waitFor(const std::function<bool()>& condition)
{
    while (!condition())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void ClassCardsViewerToPdf(benchmark::State& state)
{
    print::setPdfAssetsFolder(QStringLiteral(QUILLORA_BENCH_ASSETS));
    theme::applyTheme(theme::ThemeMode::light);
    // Awaited before the loop, so that loading the theme does not fall into the first measured
    // iteration.
    [[maybe_unused]] const auto theme = async::runTask(print::pdfTheme());
    const quillora::testing::LocalDatabaseFixture database;
    reportcards::testing::ReportClassFixture::seed(database, kPupils);
    database.execute(u"UPDATE term SET is_current = 1 WHERE id = 't1'"_s);
    const auto images = std::make_shared<const reportcards::testing::NoImages>();
    double whole = 0;
    double printing = 0;
    double reference = 0;
    for (auto _ : state) {
        // Without this, the second and third iterations could take the class's cards from the
        // cache and measure no computation.
        reportcards::clearClassCardsCache();
        // Fixed values stand where a signed-in session would supply them: the school, the role,
        // the person, no held students, no images and a width store in memory. A new scope each
        // time keeps provider state from passing between iterations.
        state::ProviderScope scope {{auth::activeSchoolIdProvider.overrideWithValue(std::optional<QString>(u"s1"_s)),
            auth::activeRolesProvider.overrideWithValue(QStringList {u"principal"_s}),
            auth::currentPersonIdProvider.overrideWithValue(
                state::AsyncValue<std::optional<QString>>::data(std::optional<QString>(u"P9"_s))),
            finance::heldStudentIdsProvider.overrideWith([](state::Ref&, const QString&) { return QSet<QString>(); }),
            reportcards::reportImagesProvider.overrideWithValue(
                std::shared_ptr<const reportcards::ReportImageSource>(images)),
            reportcards::panelWidthStoreProvider.overrideWithValue(std::shared_ptr<reportcards::PanelWidthStore>(
                std::make_shared<reportcards::InMemoryPanelWidthStore>()))}};
        // Declared after the scope, so it is destroyed first, together with the viewer inside it,
        // while the providers still exist.
        QWidget window;
        scope.attach(&window);
        window.resize(1280, 860);
        QElapsedTimer timer;
        // Started once the scope and the window stand, so the whole path begins with the making of
        // the viewer.
        timer.start();
        auto* viewer = new reportcards::ClassCardsViewer(
            {u"s1"_s, u"t1"_s, u"c1"_s, u"Form 1A"_s, reportcards::ReportPeriod::term, std::nullopt, {u"principal"_s},
                l10n::DocumentLanguage::en},
            &window);
        // Shown after the viewer is made: Qt shows the existing children with their window, but
        // not a child added later.
        window.show();
        // Both tests are needed: the documents can all be there while pages are still being drawn,
        // and before any document arrives there may be no drawing to wait for.
        waitFor([&] { return viewer->documents().size() == kPupils && !viewer->isDrawing(); });
        QStringList ids;
        for (const reportcards::ReportRow& row : viewer->printableRows())
            ids << row.studentId;
        // Runs inside the span of the first timer, so the print time is also part of the whole
        // time.
        QElapsedTimer printTimer;
        printTimer.start();
        const QByteArray pdf = async::runTask(viewer->render(ids));
        const double printMs = double(printTimer.nsecsElapsed()) / 1e6;
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(pdf.size());
        whole += ms;
        printing += printMs;
        const QList<reportcards::ReportCardDocument> documents = viewer->documents();
        // The whole time has already been read into ms, so the timer can be reused for the raw
        // PDF.
        timer.restart();
        const QByteArray plain = bench::rawCardPdf(documents);
        reference += double(timer.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(plain.size());
        // Only the viewer's path is reported as the iteration's time; the raw PDF stays out of it.
        state.SetIterationTime(ms / 1e3);
    }
    const double n = double(state.iterations());
    state.counters["viewer_ms"] = whole / n;
    state.counters["print_ms"] = printing / n;
    state.counters["raw_ms"] = reference / n;
    // Both sides make the same 60 cards, so the ratio of rates is the inverse ratio of times: 300
    // ms raw against 600 ms for the viewer gives 0.5, half the raw rate.
    state.counters["ratio"] = reference / whole;
    figures["60 cards: open, compute, draw and print (ms)"] = whole / n;
    figures["60 cards: print from the drawn viewer (ms)"] = printing / n;
    figures["60 cards: raw QPdfWriter (ms)"] = reference / n;
    figures["60 cards: viewer rate / raw rate (whole path)"] = reference / whole;
    figures["60 cards: print rate / raw rate"] = reference / printing;
}

} // namespace

BENCHMARK(ClassCardsViewerToPdf)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

int main(int argc, char** argv)
{
    // Must exist before any widget is made, hence before the benchmarks run.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [name, value] : figures)
        std::printf("%s: %.3f\n", name.c_str(), value);
    return 0;
}
