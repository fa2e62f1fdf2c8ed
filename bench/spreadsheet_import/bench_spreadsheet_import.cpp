// Importing 2,000 pupils from an xlsx workbook (eight columns, 60 classes): the time to the preview (reading the
// sheet and checking every row) and to the end of the import (each pupil added through the register, one statement
// each, queued for upload), against plain SQLite inserts of the same rows into the same table in the same run, one
// statement each as the import writes them.
#include "core/async/run_task.h"
#include "data/local/database.h"
#include "data/local/power_sync_db.h"
#include "data/local/schema/schema.h"
#include "data/spreadsheet/import_table.h"
#include "features/students/data/student_repository.h"
#include "features/students/domain/student_import.h"
#include "support/xlsx_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace quillora;

namespace {

// Generates a workbook once, then in each of three iterations times its preview, a plain SQLite
// insert of the previewed rows and the same rows added through the student repository. Both write
// paths take their rows from the preview, so they store the same pupils. The totals become means
// and ratios in a map that main prints after the benchmark has run. The repository's database is
// published through process-wide objects, which have to be set before the writes and reset before
// the next iteration.
constexpr int kPupils = 2000;
constexpr int kClasses = 60;

QString className(int index)
{
    // Twelve letters to a form: index 0 gives "Form 1A", 13 gives "Form 2B" and 59, the last
    // class, "Form 5L".
    return u"Form %1%2"_s.arg(index / 12 + 1).arg(QChar(u'A' + index % 12));
}

const QByteArray& workbook()
{
    // Built on the first call and kept, so later calls cost nothing.
    static const QByteArray bytes = [] {
        testing::XlsxRows rows {{"First name", "Last name", "Gender", "Date of birth", "Guardian name",
            "Guardian phone", "Guardian email", "Class"}};
        for (int i = 0; i < kPupils; ++i) {
            // Numbered names keep the pupils distinct, while classes repeat every 60 rows: pupil
            // 60 is in "Form 1A" again. As 2,000 is 33 × 60 + 20, the first 20 classes get 34
            // pupils and the others 33.
            rows.append({u"Given%1"_s.arg(i), u"Family%1"_s.arg(i), i % 2 ? "M" : "F",
                testing::XlsxCell::number(40000 + i % 700, true), u"Guardian %1"_s.arg(i),
                testing::XlsxCell::number(677000000 + i), u"guardian%1@example.com"_s.arg(i), className(i % kClasses)});
        }
        return testing::xlsxWorkbook(rows);
    }();
    return bytes;
}

QSet<QString> classKeys()
{
    // Uses the same names as the workbook, turned into keys by the function that both write paths
    // apply to a row's class.
    QSet<QString> keys;
    for (int i = 0; i < kClasses; ++i)
        keys.insert(students::studentClassKey(className(i)));
    return keys;
}

students::StudentImportRead preview()
{
    // The class keys are rebuilt on each call, so their cost is part of the preview time.
    return students::readStudentImport(spreadsheet::readImportFile(u"pupils.xlsx"_s, workbook()), classKeys());
}

void check(int rc, sqlite3* db)
{
    // A finished INSERT step returns SQLITE_DONE rather than SQLITE_OK, so both count as success.
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// The same rows into the same table (without the upload queue), each INSERT its own statement.
double plainInsertSeconds(const QString& path, const QList<students::StudentImportRow>& rows)
{
    sqlite3* db = nullptr;
    check(sqlite3_open(path.toUtf8().constData(), &db), db);
    // In WAL mode with synchronous NORMAL a commit does not wait for its own disk sync, which
    // would otherwise dominate one-statement transactions.
    check(sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;", nullptr, nullptr, nullptr), db);
    const local::TableSpec* student = local::appSchema().table(u"student");
    check(sqlite3_exec(db, local::createTableStatement(*student).toUtf8().constData(), nullptr, nullptr, nullptr), db);
    sqlite3_stmt* stmt = nullptr;
    // The nine placeholders follow the order of the values list in the loop; the other columns are
    // constants.
    check(sqlite3_prepare_v2(db,
              "INSERT INTO student (id, school_id, first_name, last_name, status, current_sub_class_id, "
              "enrolment_year, gender, date_of_birth, guardian_name, guardian_phone, guardian_email, version) "
              "VALUES (?, 'S', ?, ?, 'enrolled', ?, 2026, ?, ?, ?, ?, ?, 0)",
              -1, &stmt, nullptr),
        db);
    // Opening, table creation and preparing stay outside the timing. No transaction is begun, so
    // each step commits by itself.
    QElapsedTimer timer;
    timer.start();
    int n = 0;
    for (const students::StudentImportRow& row : rows) {
        const QList<QByteArray> values {u"id-%1"_s.arg(n++).toUtf8(), row.firstName.toUtf8(), row.lastName.toUtf8(),
            students::studentClassKey(row.className).toUtf8(), row.gender.toUtf8(), row.dateOfBirth.toUtf8(),
            row.guardianName.toUtf8(), row.guardianPhone.toUtf8(), row.guardianEmail.toUtf8()};
        // SQLite numbers parameters from 1, hence i + 1. An empty field is bound as empty text,
        // not as NULL.
        for (int i = 0; i < values.size(); ++i)
            sqlite3_bind_text(stmt, i + 1, values[i].constData(), int(values[i].size()), SQLITE_TRANSIENT);
        check(sqlite3_step(stmt), db);
        // A stepped statement must be reset before it accepts new bindings.
        sqlite3_reset(stmt);
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return seconds;
}

// The map sorts by key, so the leading digits set the order of the printed figures.
std::map<std::string, double> figures;

void ImportTwoThousandPupils(benchmark::State& state)
{
    double previewTotal = 0;
    double importTotal = 0;
    double plainTotal = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const students::StudentImportRead read = preview();
        const double previewSeconds = double(timer.nsecsElapsed()) / 1e9;
        if (read.rows.size() != kPupils || !read.rows.back().ready())
            state.SkipWithError("the preview is not 2,000 ready rows");

        // A fresh folder for each iteration, so both databases start empty. It is declared before
        // the database and therefore outlives it.
        QTemporaryDir dir;
        plainTotal += plainInsertSeconds(dir.filePath(u"plain.db"_s), read.rows);
        auto database = std::make_shared<local::Database>(dir.filePath(u"quillora.db"_s));
        // Waiting here keeps the opening of the database out of the import time. The handle is set
        // before the ready signal, so whoever waits for the signal finds it in place.
        async::runTask(database->waitForReady());
        local::powerSyncDb = database;
        local::powerSyncReady.set();
        const students::StudentRepository repository;
        timer.restart();
        for (const students::StudentImportRow& row : read.rows) {
            async::runTask(repository.addStudent(u"S"_s, row.firstName, row.lastName, row.gender, row.dateOfBirth,
                students::studentClassKey(row.className), row.guardianName, row.guardianPhone, row.guardianEmail));
        }
        const double importSeconds = double(timer.nsecsElapsed()) / 1e9;
        // Done after the import time is read, so that the next iteration can publish its own
        // database.
        local::powerSyncDb.resetForTesting();
        local::powerSyncReady.resetForTesting();
        previewTotal += previewSeconds;
        importTotal += importSeconds;
        // Only the preview and the repository writes count as benchmark time; the plain inserts
        // and the set-up are left out.
        state.SetIterationTime(previewSeconds + importSeconds);
    }
    const double n = double(state.iterations());
    state.counters["preview_ms"] = previewTotal / n * 1e3;
    state.counters["import_ms"] = importTotal / n * 1e3;
    state.counters["plain_ms"] = plainTotal / n * 1e3;
    figures["1 time to the preview (ms)"] = previewTotal / n * 1e3;
    figures["2 time to the end of the import, preview included (ms)"] = (previewTotal + importTotal) / n * 1e3;
    figures["3 of which the 2,000 register writes (ms)"] = importTotal / n * 1e3;
    figures["4 plain SQLite inserts of the same rows (ms)"] = plainTotal / n * 1e3;
    // The ratios divide totals directly, since the iteration count would cancel out.
    figures["5 register writes / plain SQLite inserts"] = importTotal / plainTotal;
    figures["6 whole import (preview and writes) / plain SQLite inserts"] = (previewTotal + importTotal) / plainTotal;
}
BENCHMARK(ImportTwoThousandPupils)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Asking for the size builds the workbook now, before any timer runs; otherwise the first
    // preview would include it.
    std::printf(
        "workbook: %d pupils, %d classes, %lld bytes\n", kPupils, kClasses, static_cast<long long>(workbook().size()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nfigures\n");
    for (const auto& [name, value] : figures)
        std::printf("  %-62s %10.3f\n", name.c_str(), value);
    return 0;
}
