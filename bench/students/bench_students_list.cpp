// The students list on the demonstration school (2,000 pupils, 60 classes, 15 subjects, six sequences, fees and
// the overview strip live), shown by the principal in a 1280 by 860 window on the platform of QT_QPA_PLATFORM
// (offscreen when unset):
//  - opening: from making the page to the first paint of a pupil's row (the register and the fee ledger read,
//    the table built, 25 rows laid out), against a bare Qt window of the same size from making it to its first
//    paint;
//  - a search keystroke in the table's search field: from the key event to the first paint of the rows that
//    match, against the same key event in a bare window's line edit to its first paint;
//  - a tap on the name column's header (every row sorted by last name) to the first paint of the sorted rows,
//    against the same bare keystroke.
// Each figure is quoted as a ratio to its reference, measured in the same run.
#include "core/async/run_task.h"
#include "core/localization/school_language_source.h"
#include "core/state/provider_scope.h"
#include "core/theme/fonts.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/paginated_table_view.h"
#include "data/demo/demo_school.h"
#include "data/local/database.h"
#include "data/local/power_sync_db.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/auth/presentation/current_person.h"
#include "features/school/data/school_repository.h"
#include "features/students/presentation/students_page.h"
#include "features/students/presentation/wide/students_wide.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using namespace quillora;
using quillora::async::runTask;

namespace {

std::vector<std::pair<std::string, double>> figures;

struct LoadedSchool {
    QTemporaryDir dir;
    QString schoolId;
    qsizetype pupils = 0;

    LoadedSchool()
    {
        const demo::DemoSchool school = demo::generateSchool({}, 2026);
        schoolId = school.schoolId;
        pupils = school.table(u"student")->rows.size();
        auto db = std::make_shared<local::Database>(dir.filePath(u"quillora.db"_s));
        runTask(db->waitForReady());
        local::DownloadBatch batch;
        for (const auto& table : school.tables) {
            for (const auto& row : table.rows)
                batch.ops.push_back(
                    {local::DownloadOp::Kind::put, table.name, row.first().toString(), demo::rowJson(table, row)});
        }
        runTask(db->applyDownload(std::move(batch)));
        local::powerSyncDb = db;
        local::powerSyncReady.set();
    }
};

LoadedSchool& loaded()
{
    static LoadedSchool instance;
    return instance;
}

std::unique_ptr<state::ProviderScope> principalScope()
{
    const std::optional<QString> school = loaded().schoolId;
    std::vector<state::Override> overrides;
    overrides.push_back(auth::activeSchoolIdProvider.overrideWithValue(school));
    overrides.push_back(auth::activeRolesProvider.overrideWithValue(QStringList {u"principal"_s}));
    overrides.push_back(auth::currentPersonIdProvider.overrideWithValue(
        state::AsyncValue<std::optional<QString>>::data(std::optional(u"P-bench"_s))));
    overrides.push_back(auth::userDisplayNameProvider.overrideWithValue(u"Bench Principal"_s));
    overrides.push_back(
        school::schoolRepositoryProvider.overrideWithValue(std::make_shared<const school::SchoolRepository>(nullptr)));
    return std::make_unique<state::ProviderScope>(std::move(overrides));
}

// Notes the first paint of a widget that passes `test` after arm().
class PaintWatch : public QObject {
public:
    explicit PaintWatch(std::function<bool(QObject*)> test)
        : m_test(std::move(test))
    {
        qApp->installEventFilter(this);
    }
    void arm() { m_painted = false; }
    bool painted() const { return m_painted; }
    void waitForPaint() const
    {
        while (!m_painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_painted && m_test(watched))
            m_painted = true;
        return false;
    }

private:
    std::function<bool(QObject*)> m_test;
    bool m_painted = true;
};

void sendKey(QWidget* target, QChar character)
{
    const int key = character.toUpper().unicode();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(character));
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(character));
    QApplication::sendEvent(target, &release);
}

// Milliseconds from making a bare window of the list's size to its first paint.
double bareWindowMs()
{
    QWidget* shown = nullptr;
    PaintWatch watch([&shown](QObject* object) { return object == shown; });
    QElapsedTimer timer;
    timer.start();
    auto window = std::make_unique<QWidget>();
    shown = window.get();
    watch.arm();
    window->resize(1280, 860);
    window->show();
    watch.waitForPaint();
    return double(timer.nsecsElapsed()) / 1e6;
}

void OpenStudentsList(benchmark::State& state)
{
    loaded();
    PaintWatch rows([](QObject* object) { return object->objectName() == u"studentName"; });
    double page = 0;
    double bare = 0;
    for (auto _ : state) {
        auto scope = principalScope();
        rows.arm();
        QElapsedTimer timer;
        timer.start();
        auto window = std::make_unique<QWidget>();
        scope->attach(window.get());
        window->resize(1280, 860);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new students::StudentsPage({}, window.get()));
        window->show();
        rows.waitForPaint();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        page += seconds;
        state.SetIterationTime(seconds);
        window.reset();
        QCoreApplication::processEvents();
        bare += bareWindowMs() / 1e3;
    }
    const double n = double(state.iterations());
    figures.emplace_back("open to first painted rows / bare window first paint (time ratio)", page / bare);
    figures.emplace_back(
        "  open to first painted rows (ms; " + std::to_string(loaded().pupils) + " pupils)", page / n * 1e3);
    figures.emplace_back("  bare window first paint (ms)", bare / n * 1e3);
}

void SearchKeystroke(benchmark::State& state)
{
    loaded();
    auto scope = principalScope();
    auto window = std::make_unique<QWidget>();
    scope->attach(window.get());
    window->resize(1280, 860);
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    auto* page = new students::StudentsPage({}, window.get());
    column->addWidget(page);
    PaintWatch rows([](QObject* object) { return object->objectName() == u"studentName"; });
    rows.arm();
    window->show();
    rows.waitForPaint();
    widgets::PaginatedTableView* table = page->findChild<students::StudentsWide*>()->table();
    QLineEdit* search = table->searchField();

    auto bareWindow = std::make_unique<QWidget>();
    bareWindow->resize(1280, 860);
    auto* bareField = new QLineEdit(bareWindow.get());
    bareWindow->show();
    PaintWatch bareWatch([bareField](QObject* object) { return object == bareField; });
    bareWatch.arm();
    bareWatch.waitForPaint();

    // "a" then "an": each keystroke narrows the 2,000 rows; the search is cleared between rounds untimed.
    double keystroke = 0;
    double bare = 0;
    qsizetype matching = 0;
    for (auto _ : state) {
        if (!search->text().isEmpty()) {
            rows.arm();
            search->clear();
            rows.waitForPaint();
        }
        bareField->clear();
        QCoreApplication::processEvents();
        for (const QChar character : {u'a', u'n'}) {
            rows.arm();
            QElapsedTimer timer;
            timer.start();
            sendKey(search, character);
            rows.waitForPaint();
            const double seconds = double(timer.nsecsElapsed()) / 1e9;
            keystroke += seconds;
            state.SetIterationTime(seconds);
            bareWatch.arm();
            timer.restart();
            sendKey(bareField, character);
            bareWatch.waitForPaint();
            bare += double(timer.nsecsElapsed()) / 1e9;
        }
        matching = table->shownRows().size();
    }
    const double n = 2.0 * double(state.iterations());
    figures.emplace_back(
        "search keystroke to painted rows / bare line edit keystroke to paint (time ratio)", keystroke / bare);
    figures.emplace_back(
        "  search keystroke to painted rows (ms; first page of matches: " + std::to_string(matching) + ")",
        keystroke / n * 1e3);
    figures.emplace_back("  bare line edit keystroke to paint (ms)", bare / n * 1e3);
}

// A tap on the "Student" header: every row sorted by last name, the first page repainted; against the bare line
// edit's keystroke to paint.
void SortByName(benchmark::State& state)
{
    loaded();
    auto scope = principalScope();
    auto window = std::make_unique<QWidget>();
    scope->attach(window.get());
    window->resize(1280, 860);
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    auto* page = new students::StudentsPage({}, window.get());
    column->addWidget(page);
    PaintWatch rows([](QObject* object) { return object->objectName() == u"studentName"; });
    rows.arm();
    window->show();
    rows.waitForPaint();
    widgets::PaginatedTableView* table = page->findChild<students::StudentsWide*>()->table();

    auto bareWindow = std::make_unique<QWidget>();
    bareWindow->resize(1280, 860);
    auto* bareField = new QLineEdit(bareWindow.get());
    bareWindow->show();
    PaintWatch bareWatch([bareField](QObject* object) { return object == bareField; });
    bareWatch.arm();
    bareWatch.waitForPaint();

    double sort = 0;
    double bare = 0;
    for (auto _ : state) {
        rows.arm();
        QElapsedTimer timer;
        timer.start();
        table->toggleSort(0);
        rows.waitForPaint();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        sort += seconds;
        state.SetIterationTime(seconds);
        bareWatch.arm();
        timer.restart();
        sendKey(bareField, u'x');
        bareWatch.waitForPaint();
        bare += double(timer.nsecsElapsed()) / 1e9;
    }
    const double n = double(state.iterations());
    figures.emplace_back(
        "header tap sort to painted rows / bare line edit keystroke to paint (time ratio)", sort / bare);
    figures.emplace_back("  header tap sort to painted rows (ms)", sort / n * 1e3);
    figures.emplace_back("  bare line edit keystroke to paint (ms)", bare / n * 1e3);
}

BENCHMARK(OpenStudentsList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(SearchKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(SortByName)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    theme::loadFonts(QStringLiteral(QUILLORA_BENCH_ASSETS));
    theme::applyTheme(theme::ThemeMode::light);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nStudents list on the demonstration school:\n");
    for (const auto& [name, value] : figures)
        std::printf("  %-100s %10.2f\n", name.c_str(), value);
    return 0;
}
