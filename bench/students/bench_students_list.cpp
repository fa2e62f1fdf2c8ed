// The students list on the demonstration school (2,000 pupils, 60 classes, 15 subjects, six sequences, fees and
// the overview strip live), shown by the principal in a 1280 by 860 window on the platform of QT_QPA_PLATFORM
// (offscreen when unset):
//  - opening: from making the page to the first paint of the table's rows (the register and the fee ledger read,
//    the table built, 25 rows laid out), timed warm (after one untimed open of the page and of the bare table),
//    with the process's first, cold open of the page reported beside it;
//  - a search keystroke in the table's search field: from the key event to the first paint of the rows that
//    match;
//  - a tap on the name column's header (every row sorted by last name) to the first paint of the sorted rows.
// The reference of each is a bare QTableView over the same rows (the same six columns as text, in a window of
// the same size, filtered by a QSortFilterProxyModel from a line edit): from making it to its first painted rows,
// from the same keystroke in its line edit, and from a sort by the name column, to its rows painted. Each figure
// is quoted as a ratio to its reference, measured in the same run.
#include "support/demo_download.h"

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

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using namespace quillora;
using quillora::async::runTask;

namespace {

std::vector<std::pair<std::string, double>> figures;
// The lines of the summary table scripts/bench prints: figure, now, reference, ratio, goal.
std::vector<std::string> tableLines;

void tableLine(const std::string& figure, double nowMs, double referenceMs)
{
    char line[256];
    std::snprintf(line, sizeof line,
        "TABLE\tstudents list on 2,000 pupils: %s (ms)\t%.1f\tbare QTableView %.1f\t%.2f\t<= 2", figure.c_str(), nowMs,
        referenceMs, nowMs / referenceMs);
    tableLines.emplace_back(line);
}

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
        local::DownloadBatch batch = bench::downloadOf(school);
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

// The rows the list shows, as text: name, code, class, gender, fees and status.
QList<QStringList> pupilRows()
{
    static const QList<QStringList> rows = [] {
        QList<QStringList> read;
        const auto found = runTask(local::powerSyncDb->getAll(
            u"SELECT s.first_name || ' ' || s.last_name AS name, s.student_code AS code, c.name AS class, s.gender "
            "AS gender, s.status AS status FROM student s LEFT JOIN sub_class c ON c.id = s.current_sub_class_id"_s));
        for (const auto& row : found) {
            read.append({row[u"name"].toString(), row[u"code"].toString(), row[u"class"].toString(),
                row[u"gender"].toString(), u"Paid"_s, row[u"status"].toString()});
        }
        return read;
    }();
    return rows;
}

class PupilModel : public QAbstractTableModel {
public:
    explicit PupilModel(QList<QStringList> rows, QObject* parent)
        : QAbstractTableModel(parent)
        , m_rows(std::move(rows))
    {
    }
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 6; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return m_rows[index.row()][index.column()];
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const QStringList headers = {u"Student"_s, u"Code"_s, u"Class"_s, u"Gender"_s, u"Fees"_s, u"Status"_s};
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
            return {};
        return headers[section];
    }

private:
    QList<QStringList> m_rows;
};

// A table view that notes its rows' painting (the view paints its viewport in its own paintEvent).
class WatchedTable : public QTableView {
public:
    using QTableView::QTableView;
    bool painted = true;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QTableView::paintEvent(event);
        painted = true;
    }
};

// The reference: a bare QTableView over the same rows, searched from a line edit.
struct BareTable {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QLineEdit* search = new QLineEdit(window.get());
    QSortFilterProxyModel* filtered = new QSortFilterProxyModel(window.get());
    WatchedTable* view = new WatchedTable(window.get());

    // Shown and painted once; the time it took in seconds.
    double show()
    {
        const QList<QStringList> rows = pupilRows();
        return timed([&] {
            auto* column = new QVBoxLayout(window.get());
            column->addWidget(search);
            column->addWidget(view);
            filtered->setSourceModel(new PupilModel(rows, window.get()));
            filtered->setFilterCaseSensitivity(Qt::CaseInsensitive);
            filtered->setFilterKeyColumn(-1);
            QObject::connect(search, &QLineEdit::textChanged, filtered, &QSortFilterProxyModel::setFilterFixedString);
            view->setModel(filtered);
            view->setSortingEnabled(true);
            view->horizontalHeader()->setStretchLastSection(true);
            window->resize(1280, 860);
            window->show();
        });
    }
    // Seconds from `act` to the rows painted again, or to the view having nothing left to do where nothing it
    // shows changed (a keystroke that hides only rows below the fold repaints no row).
    template <typename Act> double timed(Act act)
    {
        view->painted = false;
        QElapsedTimer timer;
        timer.start();
        act();
        qint64 settled = 0;
        int idleRounds = 0;
        while (!view->painted && idleRounds < 2) {
            bool idle = false;
            QTimer::singleShot(0, view, [&idle] { idle = true; });
            while (!idle && !view->painted)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            settled = timer.nsecsElapsed();
            ++idleRounds;
        }
        return double(view->painted ? timer.nsecsElapsed() : settled) / 1e9;
    }
};

// Seconds from making the page in a window of its own to its first painted rows; the window is gone after.
double openPage(PaintWatch& rows)
{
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
    window.reset();
    QCoreApplication::processEvents();
    return seconds;
}

// The timed opens are warm: the page and the bare table are each opened once before them, untimed, so that
// neither pays alone for what a process meets the first time (fonts, style sheets, icons). That first open of
// the page, the process's cold one, is reported on its own.
void OpenStudentsList(benchmark::State& state)
{
    loaded();
    PaintWatch rows([](QObject* object) { return object->objectName() == u"tableRows"; });
    // Once a process: a repetition of this benchmark finds the caches warm.
    static bool coldTaken = false;
    std::optional<double> cold;
    if (!coldTaken) {
        cold = openPage(rows);
        coldTaken = true;
    } else {
        openPage(rows);
    }
    {
        BareTable warmUp;
        warmUp.show();
    }
    QCoreApplication::processEvents();
    double page = 0;
    double bare = 0;
    for (auto _ : state) {
        const double seconds = openPage(rows);
        page += seconds;
        state.SetIterationTime(seconds);
        BareTable reference;
        bare += reference.show();
    }
    const double n = double(state.iterations());
    figures.emplace_back(
        "warm open to first painted rows / bare QTableView first painted rows (time ratio)", page / bare);
    figures.emplace_back(
        "  warm open to first painted rows (ms; " + std::to_string(loaded().pupils) + " pupils)", page / n * 1e3);
    figures.emplace_back("  bare QTableView over the same rows, first painted rows (ms)", bare / n * 1e3);
    if (cold)
        figures.emplace_back("  the process's first, cold open of the page, to first painted rows (ms)", *cold * 1e3);
    tableLine("open, to rows painted", page / n * 1e3, bare / n * 1e3);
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
    PaintWatch rows([](QObject* object) { return object->objectName() == u"tableRows"; });
    rows.arm();
    window->show();
    rows.waitForPaint();
    widgets::PaginatedTableView* table = page->findChild<students::StudentsWide*>()->table();
    QLineEdit* search = table->searchField();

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
        for (const QChar character : {u'a', u'n'}) {
            rows.arm();
            QElapsedTimer timer;
            timer.start();
            sendKey(search, character);
            rows.waitForPaint();
            const double seconds = double(timer.nsecsElapsed()) / 1e9;
            keystroke += seconds;
            state.SetIterationTime(seconds);
        }
        matching = table->shownRows().size();
    }
    // The reference once the page is gone, in as many rounds (one window at a time).
    window.reset();
    QCoreApplication::processEvents();
    BareTable reference;
    reference.show();
    for (qint64 round = 0; round < qint64(state.iterations()); ++round) {
        if (!reference.search->text().isEmpty())
            reference.timed([&] { reference.search->clear(); });
        for (const QChar character : {u'a', u'n'})
            bare += reference.timed([&] { sendKey(reference.search, character); });
    }
    const double n = 2.0 * double(state.iterations());
    figures.emplace_back(
        "search keystroke to painted rows / bare QTableView filtered, keystroke to painted rows (time ratio)",
        keystroke / bare);
    figures.emplace_back(
        "  search keystroke to painted rows (ms; first page of matches: " + std::to_string(matching) + ")",
        keystroke / n * 1e3);
    figures.emplace_back("  bare QTableView filtered, keystroke to painted rows (ms)", bare / n * 1e3);
    tableLine("search keystroke, to rows painted", keystroke / n * 1e3, bare / n * 1e3);
}

// A tap on the "Student" header: every row sorted by last name, the first page repainted; against the bare table
// sorted by its name column.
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
    PaintWatch rows([](QObject* object) { return object->objectName() == u"tableRows"; });
    rows.arm();
    window->show();
    rows.waitForPaint();
    widgets::PaginatedTableView* table = page->findChild<students::StudentsWide*>()->table();

    double sort = 0;
    bool ascending = false;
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
    }
    // The reference once the page is gone, in as many rounds (one window at a time).
    window.reset();
    QCoreApplication::processEvents();
    BareTable reference;
    reference.show();
    for (qint64 round = 0; round < qint64(state.iterations()); ++round) {
        ascending = !ascending;
        bare += reference.timed(
            [&] { reference.view->sortByColumn(0, ascending ? Qt::AscendingOrder : Qt::DescendingOrder); });
    }
    const double n = double(state.iterations());
    figures.emplace_back(
        "header tap sort to painted rows / bare QTableView sort to painted rows (time ratio)", sort / bare);
    figures.emplace_back("  header tap sort to painted rows (ms)", sort / n * 1e3);
    figures.emplace_back("  bare QTableView sorted by name, to painted rows (ms)", bare / n * 1e3);
    tableLine("sort, to rows painted", sort / n * 1e3, bare / n * 1e3);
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
    for (const auto& line : tableLines)
        std::printf("%s\n", line.c_str());
    return 0;
}
