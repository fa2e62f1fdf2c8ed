// The master sheet of the demonstration school's largest level (2,000 pupils in 60 classes, 15 subjects, six
// sequences: about 400 pupils in 12 classes) for its current term, through the path the results page takes:
// every class's report card documents built afresh (no cache), the broadsheet computed and laid out as the A4
// landscape PDF. The reference, in the same run: the print layer's plain table PDF (buildTablePdf) of the same rows
// and columns as texts. "ratio" is the broadsheet's time over the table's.
#include "core/print/pdf_theme.h"
#include "core/print/table_print.h"
#include "features/broadsheets/data/academia_format.h"
#include "features/broadsheets/data/academia_repository.h"
#include "features/broadsheets/data/broadsheet_pdf.h"
#include "features/broadsheets/presentation/academia_page_model.h"
#include "features/broadsheets/presentation/master_academia_page.h"
#include "features/reportcards/data/class_cards.h"
#include "l10n/catalogues.h"
#include "support/loaded_demo.h"

#include <QApplication>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quillora;

namespace {

// Filled after each timing loop, one entry per label, so running a benchmark function again
// replaces its numbers instead of adding a second set. The keys sort as text, which puts the
// labels indented by two spaces ahead of the ratio labels.
std::map<std::string, double> figures;

// The classes of the level with the most pupils, in level order.
QStringList largestLevel(bench::LoadedDemo& demo)
{
    // Pupils are counted, not classes, and the inner join leaves out pupils without a current
    // class. LIMIT 1 keeps a single level even when two are equally large.
    const local::ResultSet rows = async::runTask(demo.db->getAll(
        u"SELECT sc.level_id AS level_id FROM student st JOIN sub_class sc ON sc.id = st.current_sub_class_id "
        "WHERE st.school_id = ? GROUP BY sc.level_id ORDER BY COUNT(*) DESC LIMIT 1"_s,
        {demo.schoolId}));
    QStringList classes;
    // Reads the first row unchecked, so at least one pupil of the school must be placed in a
    // class.
    for (const local::Row& row : async::runTask(demo.db->getAll(
             u"SELECT id FROM sub_class WHERE level_id = ? ORDER BY name"_s, {rows.first()[u"level_id"].toString()})))
        classes << row[u"id"].toString();
    return classes;
}

// The sheet's cells as texts, as the master sheet prints them.
print::PrintableTable asTable(const broadsheets::Broadsheet& sheet, const l10n::AppLocalizations& catalogue)
{
    print::PrintableTable table;
    // Only serves to obtain the column headings; the printed title comes from the request the
    // caller fills in.
    broadsheets::SheetHeading heading {u"Marks"_s, {}, {}, u"Average"_s, false};
    table.headers = broadsheets::broadsheetHeadings(heading, sheet, catalogue);
    table.headers.first() = u"#"_s; // the table's own numbering stays out
    for (qsizetype i = 0; i < sheet.rows.size(); ++i) {
        const broadsheets::BroadsheetRow& row = sheet.rows[i];
        // The cells must follow the order of the headings: number, name, a blank third column,
        // absences, the subjects, then average, rank and remark. With 15 subjects that makes 4 +
        // 15 + 3 = 22 cells a row.
        QStringList cells {QString::number(i + 1), row.name, QString(), QString::number(row.absences)};
        for (const broadsheets::BroadsheetSubject& subject : sheet.subjects) {
            // Three cases are kept apart: a subject with no entry for the pupil leaves the cell
            // empty, an entry without a mark prints two dashes, and a mark prints as a number.
            const auto mark = row.marks.constFind(subject.key);
            cells << (mark == row.marks.cend() ? QString() : *mark ? broadsheets::acNum(*mark) : u"--"_s);
        }
        // A missing rank or remark still adds an empty cell, so the row keeps its full width.
        cells << broadsheets::acNum(row.average)
              << (row.rank ? broadsheets::acRank(catalogue, *row.rank, row.tie) : QString())
              << (row.remark ? broadsheets::acLocal(catalogue, *row.remark) : QString());
        table.rows.append(cells);
    }
    return table;
}

// Times the sheet and its PDF as the benchmark's own figure, and the plain table separately as the
// reference. Both happen in the same iteration on the same result, so the ratio compares equal
// rows and columns.
void LargestLevelBroadsheet(benchmark::State& state)
{
    // Static, so the school is loaded once even if the library calls this function again.
    static bench::LoadedDemo demo;
    print::setPdfAssetsFolder(QStringLiteral(QUILLORA_BENCH_ASSETS));
    // Comes after the assets folder is set and before the loop, so this theme load stays out of
    // the measured times.
    [[maybe_unused]] const auto theme = async::runTask(print::pdfTheme());
    const auto catalogue = std::make_shared<const l10n::AppLocalizationsEn>();
    const broadsheets::AcademiaRepository repository;
    const QStringList classes = largestLevel(demo);
    const broadsheets::AcademiaCalendar calendar = async::runTask(repository.calendar(demo.schoolId));
    const broadsheets::AcademiaScope scope
        = async::runTask(repository.scope(std::nullopt, {u"principal"_s}, demo.schoolId));
    // The term id is dereferenced unchecked: the school must have a current term. The empty middle
    // value means no single sequence is chosen.
    const broadsheets::AcademiaPeriod period {domain::templates::ReportPeriod::term, std::nullopt, *calendar.termId};
    const broadsheets::SheetHeading heading {u"CLASS MARKSHEET"_s, u"Level"_s, {}, u"General average"_s, true};

    // The three times add up over the iterations, while the row and subject counts simply hold the
    // last iteration's values.
    double sheetMs = 0;
    double pdfMs = 0;
    double tableMs = 0;
    qsizetype rows = 0;
    qsizetype subjects = 0;
    for (auto _ : state) {
        // Must happen in each iteration and before the timer starts; otherwise later iterations
        // could reuse the cards of the first and measure less work.
        reportcards::clearClassCardsCache();
        QElapsedTimer timer;
        timer.start();
        const broadsheets::BroadsheetResult result
            = async::runTask(repository.broadsheet({}, classes, {}, period, demo.schoolId, scope, std::nullopt));
        const double loaded = double(timer.nsecsElapsed()) / 1e6;
        // Restarting here splits the run in two: cards and sheet before this point, layout of the
        // PDF after it.
        timer.restart();
        const QByteArray pdf
            = async::runTask(broadsheets::buildBroadsheetPdf(heading, {}, result.sheet, catalogue, std::nullopt));
        const double laid = double(timer.nsecsElapsed()) / 1e6;
        // Keeps the compiler from treating the result as unused.
        benchmark::DoNotOptimize(pdf.size());
        // The library expects seconds and the timings are in milliseconds: 1,500 ms loaded and 500
        // ms laid out give 2.0. The table's time is left out on purpose of this figure and only
        // enters the ratios.
        state.SetIterationTime((loaded + laid) / 1e3);
        sheetMs += loaded;
        pdfMs += laid;
        rows = result.sheet.rows.size();
        subjects = result.sheet.subjects.size();

        print::TablePdfRequest request;
        request.landscape = true;
        request.language = l10n::DocumentLanguage::en;
        request.schoolName = u"School"_s;
        request.title = u"CLASS MARKSHEET"_s;
        request.table = asTable(result.sheet, *catalogue);
        // Restarted only once the request is complete, so turning the sheet into texts is not
        // charged to the table PDF.
        timer.restart();
        const QByteArray table = async::runTask(print::buildTablePdf(std::move(request)));
        tableMs += double(timer.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(table.size());
    }
    const double n = double(state.iterations());
    // Dividing the sums gives the same ratio as dividing the averages, as the number of iterations
    // cancels out. Sums of 6,000 ms and 1,500 ms give 4.0 however many iterations ran.
    figures["broadsheet (cards + sheet + PDF) / table PDF of the same rows (time ratio)"] = (sheetMs + pdfMs) / tableMs;
    figures["broadsheet PDF alone / table PDF of the same rows (time ratio)"] = pdfMs / tableMs;
    figures["  cards and sheet (ms)"] = sheetMs / n;
    figures["  broadsheet PDF (ms)"] = pdfMs / n;
    figures["  table PDF (ms)"] = tableMs / n;
    figures["  pupils"] = double(rows);
    figures["  classes"] = double(classes.size());
    figures["  subject columns"] = double(subjects);
}

// With manual time the library reports what SetIterationTime was given, so each pass of the loop
// has to call it.
BENCHMARK(LargestLevelBroadsheet)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The demonstration school's principal, as the results page reads them, over the real repository.
class PrincipalSource final : public broadsheets::AcademiaSource {
public:
    explicit PrincipalSource(QString schoolId)
        : m_schoolId(std::move(schoolId))
    {
    }
    std::optional<broadsheets::AcademiaViewer> viewer() const override
    {
        // A fixed viewer stands in for a signed-in user; the principal role matches the one the
        // benchmark passes when it reads the scope itself.
        return broadsheets::AcademiaViewer {u"bench"_s, m_schoolId, {u"principal"_s}};
    }
    // No person is found for the viewer, in line with the empty person the reference passes to the
    // repository's scope.
    QCoro::Task<std::optional<QString>> personId(QString) const override { co_return std::nullopt; }
    QCoro::Task<broadsheets::AcademiaScope> scope(
        std::optional<QString> person, QStringList roles, QString school) const override
    {
        // The parameters are taken by value and live in the coroutine's frame, so they can be
        // moved on. The named task keeps the repository's call alive until its result is there.
        auto reading = m_repository.scope(std::move(person), std::move(roles), std::move(school));
        co_return co_await reading;
    }
    QCoro::Task<broadsheets::AcademiaCalendar> calendar(QString school) const override
    {
        auto reading = m_repository.calendar(std::move(school));
        co_return co_await reading;
    }
    QCoro::Task<broadsheets::BroadsheetResult> broadsheet(QStringList classIds, std::function<void(int)> progress,
        broadsheets::AcademiaPeriod period, QString school, broadsheets::AcademiaScope scope,
        std::optional<QSet<QString>> filter) const override
    {
        // The empty first argument matches the direct calls in the benchmarks, so page and
        // reference ask the repository in the same way.
        auto loading = m_repository.broadsheet({}, std::move(classIds), std::move(progress), std::move(period),
            std::move(school), std::move(scope), std::move(filter));
        co_return co_await loading;
    }

private:
    QString m_schoolId;
    broadsheets::AcademiaRepository m_repository;
};

// The class tab's whole-school view as the principal opens it: the page shown, its start-up reads, every class's
// cards built afresh, the sheet computed and the three views drawn. The reference: the repository's broadsheet
// call alone for the same classes and period (cards and sheet, nothing on screen).
void WholeSchoolPage(benchmark::State& state)
{
    static bench::LoadedDemo demo;
    const auto source = std::make_shared<const PrincipalSource>(demo.schoolId);
    const broadsheets::AcademiaRepository repository;
    const broadsheets::AcademiaCalendar calendar = async::runTask(repository.calendar(demo.schoolId));
    const broadsheets::AcademiaScope scope
        = async::runTask(repository.scope(std::nullopt, {u"principal"_s}, demo.schoolId));
    // The reference takes its classes from the principal's scope for the same tab the page opens,
    // so both cover the same pupils.
    QStringList classes;
    for (const broadsheets::ScopeClass& klass : scope.classesFor(broadsheets::AcademiaTab::classes))
        classes << klass.id;
    // The period the page proposes: the current sequence, else the current term.
    const broadsheets::AcademiaPeriod period {
        calendar.sequenceId ? domain::templates::ReportPeriod::sequence : domain::templates::ReportPeriod::term,
        calendar.sequenceId, *calendar.termId};

    double pageMs = 0;
    double sheetMs = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        reportcards::clearClassCardsCache();
        QElapsedTimer timer;
        timer.start();
        {
            // The page lives in a block of its own, so its destruction falls before the timer is
            // read and counts in the page's time.
            broadsheets::MasterAcademiaPage page(broadsheets::AcademiaTab::classes, source);
            page.resize(1400, 900);
            page.show();
            // Runs the event loop until the sheet has rows and loading has ended, or for at most
            // 600,000 ms, which is ten minutes. Both conditions are needed, since rows may be
            // there while a load is still going on.
            const bool shown
                = QTest::qWaitFor([&] { return page.model().hasRows() && !page.model().loading(); }, 600'000);
            // One more round of events lets work still queued, such as painting, run inside the
            // measured time.
            QCoreApplication::processEvents();
            if (!shown)
                state.SkipWithError("the page did not show the sheet");
            rows = page.model().result()->sheet.rows.size();
        }
        const double opened = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(opened / 1e3);
        pageMs += opened;

        // The page has just built the cards of these classes; without clearing them again the
        // reference could read them from the cache and look too fast.
        reportcards::clearClassCardsCache();
        timer.restart();
        const broadsheets::BroadsheetResult result
            = async::runTask(repository.broadsheet({}, classes, {}, period, demo.schoolId, scope, std::nullopt));
        sheetMs += double(timer.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(result.sheet.rows.size());
    }
    const double n = double(state.iterations());
    // Values near 1 mean that the page adds little to the computation itself; 1.5 means half as
    // much time again for the page.
    figures["whole-school page opened / broadsheet computation alone (time ratio)"] = pageMs / sheetMs;
    figures["  page opened, sheet shown (ms)"] = pageMs / n;
    figures["  broadsheet computation alone (ms)"] = sheetMs / n;
    figures["  whole-school pupils"] = double(rows);
    figures["  whole-school classes"] = double(classes.size());
}

BENCHMARK(WholeSchoolPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    // Has to come before the QApplication, which picks its platform when constructed. It replaces
    // any value already set, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::runBenchmarks(
        argc, argv,
        [] {
            std::printf("The demonstration school (2,000 pupils, 60 classes, 15 subjects, six sequences): the master "
                        "sheet of its largest level for the current term, and the whole-school results page.\n");
        },
        figures);
}
