// ReportComputation::run on a class of 80 pupils, 15 subjects and 6 sequences (two per term; in each sequence a
// subject has two tests and a sequence column averaging them, so 14,400 marks), as term cards and as annual
// cards, and on a school of 60 such classes, each against a plain loop that sums the same marks in the same run.
// Both sides are timed in the thread's CPU time.
#include "quillora_domain/reportcards/report_computation.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <string>

using namespace Qt::StringLiterals;
using namespace quillora::reportcards;

namespace {

constexpr int kPupils = 80;
constexpr int kSubjects = 15;
constexpr int kSequences = 6;
constexpr int kClasses = 60;

// One class's rows: the input, its sequence-column rules and the year's terms.
struct GeneratedClass {
    // Holds the marks as well, which both ReportComputation::run and plainSum read.
    ReportInput input;
    // Keyed by the id of the sequence column's assessment.
    QHash<QString, SequenceRule> rules;
    QList<YearTerm> terms;
};

// The class index goes into both the ids and the seed, so classes differ from each other but come
// out the same in every run.
GeneratedClass generateClass(int classIndex)
{
    GeneratedClass generated;
    ReportInput& input = generated.input;
    // Keeps ids apart between classes: class 3 has offering c3-o4, its column c3-o4-s2 and that
    // column's second test c3-o4-s2-t1. Term and sequence ids carry no prefix and are the same in
    // all classes.
    const QString prefix = u"c"_s + QString::number(classIndex) + u'-';
    input.term = {.id = u"t1"_s, .name = u"Term 1"_s};
    input.placement = {.id = prefix + u"class"_s, .name = u"Form "_s + QString::number(classIndex)};
    for (int t = 1; t <= 3; ++t)
        generated.terms.append({u"t"_s + QString::number(t), u"Term "_s + QString::number(t)});
    for (int s = 0; s < kSequences; ++s) {
        // Integer division puts two sequences in each term: s0 and s1 in t1, s2 and s3 in t2, s4
        // and s5 in t3.
        input.sequences.append({u"s"_s + QString::number(s), u"Sequence "_s + QString::number(s + 1), s,
            u"t"_s + QString::number(s / 2 + 1), s / 2 + 1, 1});
    }
    // The pupils come first because the loop over tests below walks this list to write the marks.
    for (int p = 0; p < kPupils; ++p) {
        const QString id = prefix + u"p"_s + QString::number(p);
        input.students.append({id, {.id = id, .firstName = u"Pupil"_s, .lastName = QString::number(p)}});
    }
    unsigned seed = 12345u + unsigned(classIndex);
    // A linear congruential generator. Unsigned arithmetic wraps by definition, and the result is
    // taken from bits 16 to 30, giving 0 to 32767, because the low bits of such a generator repeat
    // quickly. The seed is captured by reference, so changing the order of the draws changes the
    // marks that follow.
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    for (int o = 0; o < kSubjects; ++o) {
        const QString offering = prefix + u"o"_s + QString::number(o);
        // Coefficients run from 1 to 5 and start again: subject 7 gets 7 % 5 + 1 = 3.
        input.offerings.append(
            {.coefficient = double(o % 5 + 1), .id = offering, .name = u"Subject "_s + QString::number(o)});
        for (int s = 0; s < kSequences; ++s) {
            const QString sequence = u"s"_s + QString::number(s);
            const QString column = offering + u'-' + sequence;
            // The column is an assessment out of 20 that receives no marks of its own; its rule is
            // entered under the same id.
            input.assessments.append({column, 20, u"Sequence mark"_s, offering, sequence, 1});
            generated.rules.insert(column, {std::nullopt, SequenceRuleKind::average});
            // Sequences s0 to s3, those of the first two terms, are entered as closed for every
            // subject; the two of the third term are not.
            if (s < 4)
                input.closedEntries.insert(closedEntryKey(sequence, offering));
            for (int test = 0; test < 2; ++test) {
                const QString assessment = column + u"-t"_s + QString::number(test);
                // The two tests have different maxima, 20 and 40, so their raw scores are not on
                // one scale.
                input.assessments.append({assessment, test == 0 ? 20.0 : 40.0, u"Test"_s, offering, sequence, 1});
                for (const StudentInput& pupil : std::as_const(input.students)) {
                    const unsigned draw = next();
                    // A draw divisible by 20 leaves the score absent; otherwise the remainder
                    // keeps it between 0 and the test's maximum. A draw of 45 gives 45 % 21 = 3 in
                    // the first test or 45 % 41 = 4 in the second, and a draw of 40 gives no
                    // score.
                    const std::optional<double> score
                        = draw % 20 == 0 ? std::nullopt : std::optional(double(draw % (test == 0 ? 21 : 41)));
                    // Added even without a score, so the number of marks does not depend on the
                    // draws.
                    input.marks.append({assessment, std::nullopt, score, pupil.id});
                }
            }
        }
    }
    return generated;
}

const GeneratedClass& oneClass()
{
    // Built on the first call and then shared, which is why it is handed out as const.
    static const GeneratedClass generated = generateClass(0);
    return generated;
}

const QList<GeneratedClass>& school()
{
    // The 60 classes, with 864,000 marks in all, are built once and stay in memory until the
    // program ends.
    static const QList<GeneratedClass> classes = [] {
        QList<GeneratedClass> all;
        for (int c = 0; c < kClasses; ++c)
            all.append(generateClass(c));
        return all;
    }();
    return classes;
}

// The reference: one pass summing every score of the marks, as a plain loop would.
double plainSum(const QList<MarkInput>& marks)
{
    double total = 0;
    // An absent score adds 0, so each mark is visited whether or not it has a value.
    for (const MarkInput& mark : marks)
        total += mark.score.value_or(0);
    return total;
}

// The time this thread has spent on the CPU: a shared, busy machine slows the wall clock of both sides unevenly.
class CpuTimer {
public:
    CpuTimer() { restart(); }
    void restart() { m_start = now(); }
    // Reads the time without stopping the clock; only restart moves the starting point.
    double seconds() const { return now() - m_start; }

private:
    static double now()
    {
        timespec time {};
        // The clock belongs to the calling thread, so a timer must be started and read on the same
        // thread, and work done on other threads would not be counted.
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
        return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
    }
    double m_start = 0;
};

std::map<std::string, double> figures;

// Takes totals in seconds over all iterations. With 50 iterations, 0.5 s computed and 0.01 s
// plain, the means are 10 ms and 0.2 ms; the ratio, 50, needs no division by the count because
// both totals cover the same iterations.
void record(benchmark::State& state, const std::string& name, double computed, double plain, qsizetype marks)
{
    const double n = double(state.iterations());
    state.counters["run_ms"] = computed / n * 1e3;
    state.counters["plain_ms"] = plain / n * 1e3;
    state.counters["ratio"] = computed / plain;
    figures[name + ": run / plain loop over the same marks (time ratio)"] = computed / plain;
    figures[name + ":   run (ms)"] = computed / n * 1e3;
    figures[name + ":   plain loop (ms; " + std::to_string(marks) + " marks)"] = plain / n * 1e3;
}

void ClassCards(benchmark::State& state, YearAverageMethod method, const std::string& name)
{
    // A copy, because the shared class is const and the averaging method is set on it here.
    GeneratedClass generated = oneClass();
    generated.input.yearAverageMethod = method;
    // The anchor term and the list of terms go together: annual cards get both, term cards get
    // neither.
    const std::optional<QString> anchor
        = method == YearAverageMethod::meanOfTerms ? std::optional(u"t1"_s) : std::nullopt;
    const QList<YearTerm> terms = method == YearAverageMethod::meanOfTerms ? generated.terms : QList<YearTerm> {};
    double computed = 0;
    double plain = 0;
    for (auto _ : state) {
        CpuTimer timer;
        const QList<ReportCardDocument> cards = ReportComputation::run(generated.input, anchor, generated.rules, terms);
        // Read at once, so neither the plain sum nor the release of the cards counts as
        // computation.
        const double runSeconds = timer.seconds();
        benchmark::DoNotOptimize(cards.size());
        timer.restart();
        // Without a use of the result the compiler could remove the whole loop and leave nothing
        // to compare with.
        benchmark::DoNotOptimize(plainSum(generated.input.marks));
        plain += timer.seconds();
        computed += runSeconds;
        state.SetIterationTime(runSeconds);
        // Guards against timing a run that produced the wrong cards. The count is tested first, so
        // first() is not reached on an empty list.
        if (cards.size() != kPupils || cards.first().lines.size() != kSubjects)
            state.SkipWithError("unexpected cards");
    }
    record(state, name, computed, plain, generated.input.marks.size());
}

void TermCardsOfAClass(benchmark::State& state)
{
    ClassCards(state, YearAverageMethod::allSequences, "class of 80 x 15 x 6, term cards");
}

void AnnualCardsOfAClass(benchmark::State& state)
{
    ClassCards(state, YearAverageMethod::meanOfTerms, "class of 80 x 15 x 6, annual cards");
}

void TermCardsOfASchool(benchmark::State& state)
{
    // Fetched before the loop, so that generating the classes is not timed.
    const QList<GeneratedClass>& classes = school();
    qsizetype marks = 0;
    for (const GeneratedClass& generated : classes)
        marks += generated.input.marks.size();
    double computed = 0;
    double plain = 0;
    for (auto _ : state) {
        CpuTimer timer;
        qsizetype cards = 0;
        // The cards are temporaries here, so releasing each class's list falls within the measured
        // time, unlike in ClassCards.
        for (const GeneratedClass& generated : classes)
            cards += ReportComputation::run(generated.input, std::nullopt, generated.rules, {}).size();
        const double runSeconds = timer.seconds();
        benchmark::DoNotOptimize(cards);
        timer.restart();
        // Sums over the same classes in the same order, so both sides cover the same marks.
        double total = 0;
        for (const GeneratedClass& generated : classes)
            total += plainSum(generated.input.marks);
        benchmark::DoNotOptimize(total);
        plain += timer.seconds();
        computed += runSeconds;
        state.SetIterationTime(runSeconds);
    }
    record(state, "school of 60 such classes, term cards", computed, plain, marks);
}

} // namespace

BENCHMARK(TermCardsOfAClass)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);
BENCHMARK(AnnualCardsOfAClass)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);
// One iteration already computes 60 classes, so five of them make 300 computations, against 50 in
// each benchmark of a single class.
BENCHMARK(TermCardsOfASchool)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n");
    // Names are padded to 80 characters so the figures line up. Within one benchmark the key order
    // puts the plain loop first, then the run, then the ratio, as a space sorts before a letter.
    for (const auto& [name, value] : figures)
        std::printf("%-80s %10.3f\n", name.c_str(), value);
    return 0;
}
