// The paginated table of the list screens on 2,000 and 20,000 pupils (name, mark, class), shown offscreen at
// 1000 pixels:
//  - a header tap that sorts by name (the table sorts every row, then shows its first page), against a plain
//    std::sort of the same names;
//  - a search keystroke (every row's searched text built and tested, the first page shown), against a plain
//    lower-cased substring test of the same names.
// Each figure is quoted as a ratio to its reference, measured in the same run.
#include "core/widgets/paginated_table.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

using namespace Qt::StringLiterals;
using namespace quillora::widgets;

namespace {

struct Pupil {
    QString name;
    QString mark;
    QString form;
};

QList<Pupil> pupils(int count)
{
    std::mt19937 random(2026);
    static const QStringList first {u"Ada"_s, u"Éloïse"_s, u"Bruno"_s, u"Chantal"_s, u"Didier"_s, u"Fatou"_s, u"Gaël"_s,
        u"Hélène"_s, u"Ibrahim"_s, u"Jeanne"_s};
    static const QStringList last {
        u"Abena"_s, u"Mbarga"_s, u"Nkoulou"_s, u"Eto"_s, u"Fotso"_s, u"Kamga"_s, u"Tchoupo"_s, u"Owona"_s};
    QList<Pupil> rows;
    for (int i = 0; i < count; ++i) {
        rows.append({first[random() % first.size()] + u' ' + last[random() % last.size()] + u' '
                + QString::number(random() % 100000),
            QString::number(random() % 20) + u',' + QString::number(random() % 100),
            u"Form "_s + QString::number(1 + random() % 5)});
    }
    return rows;
}

PaginatedTable<Pupil>* table(int count)
{
    PaginatedTable<Pupil>::Fields fields;
    fields.rows = pupils(count);
    fields.columns = {textColumn<Pupil>(u"Name"_s, [](const Pupil& p) { return p.name; }, {.flex = 3}),
        textColumn<Pupil>(u"Mark"_s, [](const Pupil& p) { return p.mark; }, {.numeric = true}),
        textColumn<Pupil>(u"Class"_s, [](const Pupil& p) { return p.form; })};
    auto* shown = new PaginatedTable<Pupil>(std::move(fields));
    shown->resize(1000, 900);
    shown->show();
    QCoreApplication::processEvents();
    return shown;
}

template <typename Work> double millisecondsOf(int repeats, Work work)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < repeats; ++i)
        work();
    return timer.nsecsElapsed() / 1e6 / repeats;
}

void BM_HeaderTapSort(benchmark::State& state)
{
    const int count = int(state.range(0));
    std::unique_ptr<PaginatedTable<Pupil>> shown(table(count));
    QStringList names;
    for (const Pupil& p : shown->rows())
        names.append(p.name);
    const double reference = millisecondsOf(5, [&] {
        QStringList copy = names;
        std::sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy);
    });
    QElapsedTimer timer;
    qint64 total = 0;
    qint64 taps = 0;
    for (auto _ : state) {
        // Name ascending, descending, then the given order: one tap per step.
        timer.start();
        shown->toggleSort(0);
        total += timer.nsecsElapsed();
        ++taps;
        QCoreApplication::processEvents();
    }
    const double tap = total / 1e6 / double(taps);
    state.counters["tap_ms"] = tap;
    state.counters["std_sort_ms"] = reference;
    state.counters["ratio"] = tap / reference;
}

void BM_SearchKeystroke(benchmark::State& state)
{
    const int count = int(state.range(0));
    std::unique_ptr<PaginatedTable<Pupil>> shown(table(count));
    QStringList names;
    for (const Pupil& p : shown->rows())
        names.append(p.name);
    const QStringList queries {u"ka"_s, u"kam"_s, u"kamg"_s, u"kam"_s};
    const double reference = millisecondsOf(5, [&] {
        int found = 0;
        for (const QString& query : queries) {
            for (const QString& name : names)
                found += name.toLower().contains(query);
        }
        benchmark::DoNotOptimize(found);
    }) / queries.size();
    QElapsedTimer timer;
    qint64 total = 0;
    qint64 keystrokes = 0;
    for (auto _ : state) {
        timer.start();
        shown->searchField()->setText(queries[keystrokes % queries.size()]);
        total += timer.nsecsElapsed();
        ++keystrokes;
        QCoreApplication::processEvents();
    }
    const double keystroke = total / 1e6 / double(keystrokes);
    state.counters["keystroke_ms"] = keystroke;
    state.counters["plain_search_ms"] = reference;
    state.counters["ratio"] = keystroke / reference;
}

BENCHMARK(BM_HeaderTapSort)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(12);
BENCHMARK(BM_SearchKeystroke)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(12);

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
