// The mark sheet of one class of 80 pupils, on a local database in a temporary folder:
//  - loading the sheet of 12 columns (960 marks) as the screen does at start-up, against plain SQLite reading the
//    same pupils, columns and marks on the same file;
//  - one keystroke's save (the edit, then the write 650 ms later), the time it takes on the interface thread,
//    against a plain SQLite insert of the same mark row;
//  - on the wide grid of 15 columns, shown offscreen at 1280 × 720: a keystroke in a cell until the frame is
//    drawn, against a keystroke in a bare line edit; and a scroll of one row until the frame is drawn, against
//    the same scroll of a bare table of the same texts.
// Each figure is quoted as a ratio to its reference, measured in the same run.
#include "core/async/clock.h"
#include "core/async/run_task.h"
#include "core/state/provider_scope.h"
#include "data/local/database.h"
#include "data/local/power_sync_db.h"
#include "features/assessment/presentation/mark_sheet_page.h"
#include "features/assessment/presentation/mark_sheet_state.h"
#include "features/assessment/presentation/wide/mark_grid.h"
#include "features/assessment/presentation/wide/mark_sheet_wide.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/auth/presentation/current_person.h"
#include "l10n/catalogues.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;
using namespace quillora;

namespace {

constexpr int pupils = 80;

// Timers that fire only when told: the 650 ms wait of a save is not part of its cost.
class HeldClock : public async::Clock {
public:
    struct Held : async::Timer {
        HeldClock* clock;
        std::function<void()> callback;
        ~Held() override { std::erase(clock->m_held, this); }
    };
    QDateTime now() const override { return QDateTime(QDate(2024, 9, 15), QTime(10, 0), QTimeZone::utc()); }
    std::unique_ptr<async::Timer> startTimer(std::chrono::milliseconds, std::function<void()> callback) override
    {
        auto timer = std::make_unique<Held>();
        timer->clock = this;
        timer->callback = std::move(callback);
        m_held.push_back(timer.get());
        return timer;
    }
    void fireAll()
    {
        const std::vector<Held*> due = m_held;
        for (Held* timer : due) {
            if (std::find(m_held.begin(), m_held.end(), timer) != m_held.end())
                timer->callback();
        }
    }

private:
    std::vector<Held*> m_held;
};

// A school with one class of 80 pupils taking maths, taught by P1, with `columns` columns of the open sequence
// and a mark in every cell.
struct School {
    explicit School(int columns)
    {
        local::powerSyncDb = std::make_shared<local::Database>(dir.filePath(u"quillora.db"_s));
        async::runTask(local::powerSyncDb->waitForReady());
        local::powerSyncReady.set();
        QStringList sql {
            u"INSERT INTO term (id, school_id, name, sequence, is_current) VALUES ('T1', 'sch', 'Term 1', 1, 1)"_s,
            u"INSERT INTO sequence (id, term_id, name, sort_order) VALUES ('S1', 'T1', 'Sequence 1', 1)"_s,
            u"INSERT INTO level (id, school_id, name) VALUES ('L1', 'sch', 'Form 1')"_s,
            u"INSERT INTO sub_class (id, school_id, level_id, name) VALUES ('C1', 'sch', 'L1', 'Form 1A')"_s,
            u"INSERT INTO subject (id, school_id, name) VALUES ('SUB', 'sch', 'Maths')"_s,
            u"INSERT INTO subject_offering (id, school_id, subject_id, sub_class_id, term_id, teacher_person_id) "
            "VALUES ('O1', 'sch', 'SUB', 'C1', 'T1', 'P1')"_s,
            u"INSERT INTO person (id, auth_user_id) VALUES ('P1', 'u1')"_s,
            u"INSERT INTO teacher_subject (id, school_id, person_id, subject_id) VALUES ('ts1', 'sch', 'P1', 'SUB')"_s,
        };
        for (int p = 0; p < pupils; ++p) {
            sql << u"INSERT INTO student (id, school_id, first_name, last_name, current_sub_class_id, student_code) "
                   "VALUES ('ST%1', 'sch', 'Pupil', 'Number %1', 'C1', 'SCH-%1')"_s.arg(p, 3, 10, QChar(u'0'));
        }
        for (int c = 0; c < columns; ++c) {
            sql << u"INSERT INTO assessment (id, school_id, subject_offering_id, term_id, sequence_id, name, kind, "
                   "max_score, created_at) VALUES ('A%1', 'sch', 'O1', 'T1', 'S1', 'Test %1', 'test', 20, "
                   "'2024-09-01T00:00:%2Z')"_s.arg(c)
                       .arg(c, 2, 10, QChar(u'0'));
            for (int p = 0; p < pupils; ++p) {
                sql << u"INSERT INTO mark (id, school_id, assessment_id, student_id, score) VALUES ('m%1-%2', 'sch', "
                       "'A%1', 'ST%3', %4)"_s.arg(c)
                           .arg(p)
                           .arg(p, 3, 10, QChar(u'0'))
                           .arg((p * 7 + c * 3) % 21);
            }
        }
        async::runTask(local::powerSyncDb->writeTransaction([sql](local::WriteContext& tx) -> QCoro::Task<> {
            for (const QString& statement : sql) {
                auto running = tx.execute(statement);
                co_await running;
            }
        }));
        async::runTask(local::powerSyncDb->execute(u"DELETE FROM ps_crud"_s));
    }
    ~School()
    {
        local::powerSyncDb.resetForTesting();
        local::powerSyncReady.resetForTesting();
    }
    QString file() const { return dir.filePath(u"quillora.db"_s); }

    QTemporaryDir dir;
};

// A bare window of the page's size, shown: the references' frame.
void showBare(QWidget& bare)
{
    bare.resize(1280, 720);
    bare.show();
    if (!QTest::qWaitForWindowExposed(&bare))
        qWarning("the bare window was not shown");
}

const assessment::MarkSheetUser teacher {u"sch"_s, u"u1"_s, {u"teacher"_s}, u"P1"_s};

// Plain SQLite over the same file: every row of one statement, stepped.
int readAll(sqlite3* db, const char* sql, const QList<QByteArray>& texts = {})
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    for (int i = 0; i < texts.size(); ++i)
        sqlite3_bind_text(statement, i + 1, texts[i].constData(), int(texts[i].size()), SQLITE_TRANSIENT);
    int rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(statement); ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
        ++rows;
    }
    sqlite3_finalize(statement);
    return rows;
}

void plainLoadOnce(sqlite3* db)
{
    readAll(db,
        "SELECT st.id, st.first_name || ' ' || st.last_name AS name, st.student_code AS code FROM student st "
        "JOIN subject_offering so ON so.id = ?1 WHERE st.current_sub_class_id = so.sub_class_id ORDER BY "
        "st.last_name, st.first_name",
        {"O1"});
    readAll(db,
        "SELECT id, name, max_score, kind, rule, best_n, sequence_id FROM assessment WHERE subject_offering_id "
        "= ?1 AND term_id = ?2 ORDER BY created_at",
        {"O1", "T1"});
    readAll(db,
        "SELECT m.id, m.assessment_id, m.student_id, m.score, m.remark FROM mark m JOIN assessment a ON a.id = "
        "m.assessment_id WHERE a.subject_offering_id = ?1",
        {"O1"});
}

double plainLoadMs(const QString& file, int repeats)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    plainLoadOnce(db); // the connection's first read opens the file's index: not part of a load
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < repeats; ++i)
        plainLoadOnce(db);
    const double ms = timer.nsecsElapsed() / 1e6 / repeats;
    sqlite3_close(db);
    return ms;
}

void BM_LoadSheet(benchmark::State& state)
{
    const School school(12);
    l10n::AppLocalizationsEn texts;
    const double reference = plainLoadMs(school.file(), 20);
    QElapsedTimer timer;
    qint64 total = 0;
    qint64 loads = 0;
    for (auto _ : state) {
        assessment::MarkSheetState sheet(texts);
        timer.start();
        async::runTask(sheet.start(teacher));
        total += timer.nsecsElapsed();
        ++loads;
        if (sheet.students().size() != pupils || sheet.columns().size() != 12)
            state.SkipWithError("the sheet did not load");
    }
    const double load = total / 1e6 / double(loads);
    state.counters["load_ms"] = load;
    state.counters["plain_sqlite_ms"] = reference;
    state.counters["ratio"] = load / reference;
}

void BM_KeystrokeSave(benchmark::State& state)
{
    const School school(12);
    HeldClock clock;
    const async::ClockOverride installed(clock);
    l10n::AppLocalizationsEn texts;
    assessment::MarkSheetState sheet(texts);
    async::runTask(sheet.start(teacher));
    // The reference: one plain insert of a mark row, on a connection of its own to the same file.
    sqlite3* db = nullptr;
    sqlite3_open(school.file().toUtf8().constData(), &db);
    // The store's own durability setting, so that both commit alike.
    sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    QElapsedTimer timer;
    qint64 plain = 0;
    for (int i = 0; i < 20; ++i) {
        const QByteArray sql = u"INSERT INTO mark (id, school_id, assessment_id, student_id, score, version) VALUES "
                               "('plain%1', 'sch', 'A0', 'ST%2', 15, 0)"_s.arg(i)
                                   .arg(i, 3, 10, QChar(u'0'))
                                   .toUtf8();
        timer.start();
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
        plain += timer.nsecsElapsed();
    }
    sqlite3_exec(db, "DELETE FROM mark WHERE id LIKE 'plain%'", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    const double reference = plain / 1e6 / 20;
    qint64 total = 0;
    qint64 saves = 0;
    for (auto _ : state) {
        const QString key = assessment::cellKey(u"ST%1"_s.arg(saves % pupils, 3, 10, QChar(u'0')), u"A1"_s);
        timer.start();
        sheet.edit(key, QString::number(saves % 20));
        qint64 spent = timer.nsecsElapsed();
        timer.start();
        clock.fireAll();
        while (sheet.saveState() != assessment::SaveState::saved)
            QCoreApplication::processEvents();
        spent += timer.nsecsElapsed();
        total += spent;
        ++saves;
        sheet.focusIn(key); // leaves the state "saved" for the next round's wait
        QCoreApplication::processEvents();
        async::runTask(local::powerSyncDb->execute(u"UPDATE mark SET score = score"_s));
    }
    const double save = total / 1e6 / double(saves);
    state.counters["keystroke_and_save_ms"] = save;
    state.counters["plain_insert_ms"] = reference;
    state.counters["ratio"] = save / reference;
}

// The wide page of 15 columns, loaded and shown offscreen at 1280 × 720.
struct ShownPage {
    ShownPage()
        : school(15)
        , scope(overrides())
    {
        scope.attach(&window);
        window.resize(1280, 720);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        page = new assessment::MarkSheetPage(&window);
        layout->addWidget(page);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("the page's window was not shown");
        QElapsedTimer waited;
        waited.start();
        while (page->sheet().students().size() != pupils && waited.elapsed() < 10000)
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        grid = page->findChild<assessment::MarkGrid*>();
    }
    static std::vector<state::Override> overrides()
    {
        std::vector<state::Override> list;
        list.push_back(auth::activeSchoolIdProvider.overrideWithValue(std::optional(u"sch"_s)));
        list.push_back(auth::activeRolesProvider.overrideWithValue(QStringList {u"teacher"_s}));
        list.push_back(auth::currentPersonIdProvider.overrideWithValue(
            state::AsyncValue<std::optional<QString>>::data(std::optional(u"P1"_s))));
        return list;
    }

    School school;
    state::ProviderScope scope;
    QWidget window;
    assessment::MarkSheetPage* page = nullptr;
    assessment::MarkGrid* grid = nullptr;
};

void BM_GridKeystroke(benchmark::State& state)
{
    // The reference first, so that its window does not take the focus from the cell afterwards: a bare line
    // edit in a bare window of the same size.
    QElapsedTimer timer;
    double reference = 0;
    {
        QWidget bare;
        auto* line = new QLineEdit(&bare);
        showBare(bare);
        qint64 plain = 0;
        for (int i = 0; i < 40; ++i) {
            timer.start();
            QTest::keyClick(line, i % 2 ? Qt::Key_Backspace : Qt::Key_1);
            bare.repaint();
            plain += timer.nsecsElapsed();
        }
        reference = plain / 1e6 / 40;
    }
    ShownPage shown;
    if (!shown.grid) {
        state.SkipWithError("no grid");
        return;
    }
    QTableView* table = shown.grid->table();
    shown.window.activateWindow();
    shown.grid->focusCell(assessment::cellKey(u"ST000"_s, u"A3"_s));
    QCoreApplication::processEvents();
    QWidget* window = shown.page->window();
    qint64 total = 0;
    qint64 keys = 0;
    for (auto _ : state) {
        auto* editor = table->viewport()->findChild<QLineEdit*>(u"gradesCellEditor"_s);
        if (!editor) {
            state.SkipWithError("no cell editor");
            return;
        }
        timer.start();
        QTest::keyClick(editor, keys % 2 ? Qt::Key_Backspace : Qt::Key_1);
        window->repaint();
        total += timer.nsecsElapsed();
        ++keys;
    }
    const double keystroke = total / 1e6 / double(keys);
    state.counters["keystroke_frame_ms"] = keystroke;
    state.counters["bare_line_edit_ms"] = reference;
    state.counters["ratio"] = keystroke / reference;
}

void BM_GridScroll(benchmark::State& state)
{
    ShownPage shown;
    if (!shown.grid) {
        state.SkipWithError("no grid");
        return;
    }
    QTableView* table = shown.grid->table();
    // The reference: a bare table of the same texts and sizes.
    QWidget bare;
    auto* layout = new QVBoxLayout(&bare);
    auto* plainTable = new QTableView(&bare);
    QStandardItemModel model(pupils, 17);
    for (int r = 0; r < pupils; ++r) {
        for (int c = 0; c < 17; ++c)
            model.setItem(r, c, new QStandardItem(c == 0 ? u"Pupil Number %1"_s.arg(r) : u"12.0"_s));
    }
    plainTable->setModel(&model);
    plainTable->verticalHeader()->setDefaultSectionSize(assessment::MarkGrid::rowHeight);
    layout->addWidget(plainTable);
    showBare(bare);
    const auto scrollOnce = [](QTableView* view, QWidget* window, int step) {
        QScrollBar* bar = view->verticalScrollBar();
        const int next = bar->value() + step > bar->maximum() ? 0 : bar->value() + step;
        bar->setValue(next);
        window->repaint();
    };
    QElapsedTimer timer;
    qint64 plain = 0;
    for (int i = 0; i < 40; ++i) {
        timer.start();
        scrollOnce(plainTable, &bare, 1);
        plain += timer.nsecsElapsed();
    }
    const double reference = plain / 1e6 / 40;
    qint64 total = 0;
    qint64 steps = 0;
    for (auto _ : state) {
        timer.start();
        scrollOnce(table, shown.page->window(), assessment::MarkGrid::rowHeight);
        total += timer.nsecsElapsed();
        ++steps;
    }
    const double scroll = total / 1e6 / double(steps);
    state.counters["scroll_frame_ms"] = scroll;
    state.counters["bare_table_ms"] = reference;
    state.counters["ratio"] = scroll / reference;
}

BENCHMARK(BM_LoadSheet)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_KeystrokeSave)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_GridKeystroke)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_GridScroll)->Unit(benchmark::kMillisecond)->Iterations(40);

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
