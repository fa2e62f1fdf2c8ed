// The fee gate on the demonstration school (2,000 pupils) with a published fee charged twice to every pupil (4,000
// charges, the first due in the past), three charges in four paid in part and one pupil in ten exempted:
//  - the held pupils' ids (heldStudentIdsProvider, through its stream of held pupils, in a provider scope as a
//    screen watches it), against the same seven statements run bare on a plain SQLite connection;
//  - the register's fee statuses (FeeLedgerRepository::schoolLedgers, every pupil's totals), against its three
//    statements run bare.
#include "support/loaded_demo.h"

#include "core/state/provider_scope.h"
#include "features/finance/data/fee_ledger_repository.h"
#include "features/finance/presentation/held_results_providers.h"

#include <QCoreApplication>

#include <cstdio>
#include <map>

using namespace Qt::StringLiterals;
using namespace quillora;
using quillora::async::runTask;

namespace {

// Keyed by label. Two of the labels contain a count, so a run with a different count would add an
// entry instead of replacing the old one.
std::map<std::string, double> figures;

// The demonstration school with the fee rows added once, at construction; the benchmarks only read
// it afterwards.
struct Fees {
    bench::LoadedDemo demo;
    Fees()
    {
        const QString id = demo.schoolId;
        // Each charge is 500.00 and a payment, where there is one, covers 300.00, leaving 200.00
        // open. With 2,000 pupils this gives 4,000 charges, about 3,000 of them paid in part, and
        // about 200 exempted pupils. Each pupil's second charge falls due far in the future, so it
        // is not overdue.
        const QStringList extra {
            u"INSERT INTO fee_structure (id, school_id, name, amount, is_published) VALUES ('fee-b', '%1', 'Tuition', "
            "50000, 1)"_s,
            u"INSERT INTO student_fee_charge (id, school_id, student_id, fee_structure_id, academic_year_id, amount, "
            "waived_amount, due_on) SELECT 'fc-' || s.id || '-' || n.k, '%1', s.id, 'fee-b', (SELECT id FROM "
            "academic_year LIMIT 1), '500.00', '0.00', CASE n.k WHEN 1 THEN '2025-10-01' ELSE '2099-01-01' END "
            "FROM student s, (SELECT 1 AS k UNION ALL SELECT 2) n"_s,
            u"INSERT INTO payment_allocation (id, school_id, payment_id, charge_id, amount) SELECT 'pa-' || c.id, "
            "'%1', 'pay-' || c.id, c.id, '300.00' FROM student_fee_charge c WHERE c.rowid % 4 <> 0"_s,
            u"INSERT INTO student_fee_exemption (id, school_id, student_id, academic_year_id, reason) SELECT "
            "'ex-' || id, '%1', id, (SELECT id FROM academic_year LIMIT 1), 'hardship' FROM student WHERE rowid % 10 = 0"_s,
        };
        // Run in list order, because the payments are selected from the charges inserted just
        // before. The call to arg puts the school id in each %1; the modulo signs are followed by
        // a space, so they are not taken for place markers.
        for (const QString& statement : extra)
            runTask(demo.db->execute(statement.arg(id)));
    }
};

Fees& fees()
{
    // Built on the first call and deliberately never deleted, so both benchmarks and the printed
    // heading share one school and nothing is torn down at exit.
    static Fees* prepared = new Fees;
    return *prepared;
}

// The statements the held pupils' run reads, as the finance data layer writes them.
double bareHeld()
{
    const QByteArray school = fees().demo.schoolId.toUtf8();
    // The time returned is later set against sums in milliseconds, so both sides of the ratio must
    // stay in that unit.
    return fees().demo.bare([&](sqlite3* c) {
        bench::stepAll(c, "SELECT 1 FROM fee_structure WHERE school_id = ? AND is_published = 1 LIMIT 1", {school});
        bench::stepAll(c, "SELECT fee_payment_mode, fee_grace_days FROM school WHERE id = ?", {school});
        bench::stepAll(c,
            "SELECT c.id, c.student_id, c.academic_year_id, c.term_id, c.amount, c.waived_amount, c.due_on, "
            "c.voided_at, ay.starts_on AS year_starts_on, t.sequence AS term_sequence, t.ends_on AS term_ends_on "
            "FROM student_fee_charge c LEFT JOIN academic_year ay ON ay.id = c.academic_year_id "
            "LEFT JOIN term t ON t.id = c.term_id WHERE c.school_id = ?",
            {school});
        // Payments are tied to the school through their charge here, whereas the ledgers' version
        // filters on the payment's own school column. Each copy should follow the statement it
        // stands for.
        bench::stepAll(c,
            "SELECT a.charge_id, a.amount FROM payment_allocation a JOIN student_fee_charge c ON c.id = a.charge_id "
            "WHERE c.school_id = ?",
            {school});
        bench::stepAll(c,
            "SELECT student_id, academic_year_id, term_id FROM student_fee_exemption WHERE school_id = ? AND "
            "revoked_at IS NULL",
            {school});
        bench::stepAll(c, "SELECT id, name FROM term WHERE school_id = ?", {school});
        bench::stepAll(c, "SELECT id, first_name, last_name FROM student WHERE school_id = ?", {school});
    });
}

// The reference for the register: the charges, the check for a published fee and the payments.
// Unlike the held pupils' reads it needs no exemptions, names or term end dates.
double bareLedgers()
{
    const QByteArray school = fees().demo.schoolId.toUtf8();
    return fees().demo.bare([&](sqlite3* c) {
        bench::stepAll(c,
            "SELECT c.id, c.student_id, c.academic_year_id, c.term_id, c.amount, c.waived_amount, c.due_on, "
            "c.voided_at, ay.starts_on AS year_starts_on, t.sequence AS term_sequence FROM student_fee_charge c "
            "LEFT JOIN academic_year ay ON ay.id = c.academic_year_id LEFT JOIN term t ON t.id = c.term_id "
            "WHERE c.school_id = ?",
            {school});
        bench::stepAll(c, "SELECT 1 FROM fee_structure WHERE school_id = ? AND is_published = 1 LIMIT 1", {school});
        bench::stepAll(c, "SELECT charge_id, amount FROM payment_allocation WHERE school_id = ?", {school});
    });
}

void HeldStudentIds(benchmark::State& state)
{
    // Also makes sure the school is built before the first timer starts.
    const QString schoolId = fees().demo.schoolId;
    double app = 0;
    double bare = 0;
    qsizetype held = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        {
            // A new scope in each iteration starts without provider state, so the held pupils are
            // worked out again rather than found ready.
            state::ProviderScope scope;
            bool ready = false;
            // The subscription keeps the provider watched while the loop below waits. Firing
            // immediately covers a value that is already there, which would otherwise bring no
            // further call; a state without a value, such as loading, leaves the flag false.
            auto subscription = scope.listen(finance::blockedStudentsProvider(schoolId),
                [&](const state::AsyncValue<QList<finance::BlockedStudent>>& value) { ready = value.hasValue(); },
                {.fireImmediately = true});
            // Events must be processed here, since the stream delivers its result through the
            // event loop. There is no time limit, so the wait ends only when a value arrives.
            while (!ready)
                QCoreApplication::processEvents();
            // Read while the subscription is still alive, so the ids come from the held pupils
            // just received.
            held = scope.read(finance::heldStudentIdsProvider(schoolId)).size();
        }
        // Taken after the block closes, so ending the subscription and destroying the scope count
        // in the time.
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        app += ms;
        // Runs after the application's time has been taken, so it affects the ratio but not the
        // reported iteration time.
        bare += bareHeld();
        state.SetIterationTime(ms / 1e3);
    }
    const double n = double(state.iterations());
    figures["held pupils' ids, " + std::to_string(held) + " held (ms)"] = app / n;
    figures["held pupils' ids / bare statements"] = app / bare;
}

void RegisterFeeStatuses(benchmark::State& state)
{
    const finance::FeeLedgerRepository repository;
    double app = 0;
    double bare = 0;
    qsizetype pupils = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Returns the totals of the whole school in one call; the size gives the number of pupils
        // with a ledger for the label.
        pupils = runTask(repository.schoolLedgers(fees().demo.schoolId)).size();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        app += ms;
        bare += bareLedgers();
        state.SetIterationTime(ms / 1e3);
    }
    const double n = double(state.iterations());
    figures["register's fee statuses, " + std::to_string(pupils) + " pupils (ms)"] = app / n;
    // Both sums cover the same iterations, so no division by their number is needed: 400 ms
    // against 100 ms gives 4.
    figures["register's fee statuses / bare statements"] = app / bare;
}

} // namespace

// Manual time reports only the application's side; the bare statements appear solely in the
// ratios.
BENCHMARK(HeldStudentIds)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(RegisterFeeStatuses)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return bench::runBenchmarks(
        argc, argv,
        [] {
            // The counts are read from the prepared database, so they show what was really loaded.
            // If nothing has used the school yet, this call builds it.
            std::printf("school: %lld pupils, %lld charges\n",
                runTask(fees().demo.db->get(u"SELECT COUNT(*) FROM student"_s)).value(0).toLongLong(),
                runTask(fees().demo.db->get(u"SELECT COUNT(*) FROM student_fee_charge"_s)).value(0).toLongLong());
        },
        figures);
}
