// The cards of one class: column marks, subject averages, class statistics, ranks and general averages.
#include "quillora_domain/reportcards/report_computation.h"

#include <algorithm>
#include <numeric>
#include <vector>

using namespace Qt::StringLiterals;

namespace quillora::reportcards::ReportComputation {

namespace {

constexpr double kScale = grading::CumulativeAverageSchema.scale;
// The same schema value that ReportCardDocument::passMark() returns, so the pass flags set here
// agree with the mark that readers of the card see.
constexpr double kPassMark = grading::CumulativeAverageSchema.passMark;

// The running weighted mean of column marks: items without a mark or with a weight of 0 or less do not count.
struct WeightedMean {
    double sum = 0;
    double weights = 0;

    void add(const PeriodItem& item)
    {
        // A mark of 0 does count; only a missing one is left out, and then its weight is left out
        // too, so it does not pull the mean down. Marks 12 (weight 1), none (weight 1) and 15
        // (weight 2) give 42 / 3 = 14.
        if (!item.mark || item.weight <= 0)
            return;
        sum += *item.mark * item.weight;
        weights += item.weight;
    }
    std::optional<double> mean() const { return weights > 0 ? std::optional(sum / weights) : std::nullopt; }
};

std::optional<double> weightedMean(const QList<PeriodItem>& items)
{
    WeightedMean mean;
    for (const PeriodItem& item : items)
        mean.add(item);
    return mean.mean();
}

// The items' weighted mean per term, terms in order of first appearance; none for a term where nothing counts.
QList<std::pair<QString, std::optional<double>>> termMeans(const QList<PeriodItem>& items)
{
    // A period has a handful of terms: a short list beats a hash.
    QList<std::pair<QString, WeightedMean>> byTerm;
    // The means stay unrounded; whether to round a term before averaging terms is up to the
    // caller.
    for (const PeriodItem& item : items) {
        auto found
            = std::find_if(byTerm.begin(), byTerm.end(), [&](const auto& entry) { return entry.first == item.termId; });
        if (found == byTerm.end()) {
            byTerm.append({item.termId, {}});
            // Appending may move the list's storage, so the iterator from the search is no longer
            // valid and is taken anew.
            found = byTerm.end() - 1;
        }
        found->second.add(item);
    }
    QList<std::pair<QString, std::optional<double>>> means;
    means.reserve(byTerm.size());
    // A term whose items all dropped out keeps its entry, with no mean.
    for (const auto& [termId, mean] : byTerm)
        means.append({termId, mean.mean()});
    return means;
}

// The value `key` holds in `index`, storing `value` first when it holds none.
int firstIndex(QHash<QString, int>& index, const QString& key, int value)
{
    // The first entry with an id wins and later duplicates are mapped to it. Where each call
    // passes a new number, getting that number back tells the caller that the key was new.
    const auto found = index.constFind(key);
    if (found != index.cend())
        return *found;
    index.insert(key, value);
    return value;
}

// Competition ranks (1, 2, 2, 4) of `values`, highest first, equal values in ascending order of their ids.
std::vector<int> competitionRanks(const std::vector<double>& values, const std::vector<QString>& ids)
{
    // Positions are sorted rather than the values, so each rank can be written back at its entry's
    // place. Values 12, 15, 12, 9 give the order 1, 0, 2, 3 and the ranks 2, 1, 2, 4.
    std::vector<std::size_t> order(values.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (values[a] != values[b])
            return values[a] > values[b];
        // Makes the order repeatable; it does not affect the ranks, since equal values share one.
        return ids[a] < ids[b];
    });
    std::vector<int> ranks(values.size(), 0);
    for (std::size_t position = 0; position < order.size(); ++position) {
        const std::size_t entry = order[position];
        // Exact comparison of doubles works because the averages passed in have already been
        // rounded by round1().
        const bool sameAsPrevious = position > 0 && values[entry] == values[order[position - 1]];
        ranks[entry] = sameAsPrevious ? ranks[order[position - 1]] : int(position) + 1;
    }
    return ranks;
}

// One column of the cards: a sequence of the period, or the assessments of one name outside every sequence.
struct Column {
    ReportSequence sequence;
    QString termId;
    // True for a column made from a sequence. Only such a column can be closed or take over an
    // assessment's maximum in buildCells(), and its weight is the sequence's own instead of
    // depending on what the pupil was scored on.
    bool real = false;
};

// The assessments of one offering in one column, and how the pupils' marks there are formed.
struct Cell {
    // These numbers, like those in the two fields below, are positions in `m_kept`, not in the
    // input list.
    std::vector<int> assessments; // in `assessments` order
    int sequenceColumn = -1; // the first assessment with a rule, or -1
    std::vector<int> tests; // every other assessment
    bool closed = false;
};

// A pupil's score and remark on one assessment.
struct Score {
    std::optional<double> score;
    std::optional<QString> remark;
};

// One pupil's results in one offering.
struct PupilSubject {
    // When false, the fields below stay empty, so `marks` must not be indexed; documents() skips
    // such a subject before it reads them.
    bool takes = false;
    std::vector<std::optional<SubjectMark>> marks; // per column; none where the offering has no assessment
    // One item for each column where the offering has an assessment, with or without a mark.
    QList<PeriodItem> items;
    std::optional<double> average;
    QList<std::pair<QString, std::optional<double>>> termAverages; // annual cards, by term id
};

std::optional<double> termAverageOf(const PupilSubject& subject, const QString& termId)
{
    // An unknown term and a term without an average give the same answer: none.
    for (const auto& [id, average] : subject.termAverages) {
        if (id == termId)
            return average;
    }
    return std::nullopt;
}

// The class's rows indexed for one pass over each of them.
class ClassComputation {
public:
    ClassComputation(const ReportInput& input, const QHash<QString, SequenceRule>& rules)
        : m_input(input)
    {
        // The order matters: the scores are laid out by the kept assessments and pupil slots, the
        // columns are formed from the kept assessments, and the cells need each assessment's
        // column.
        indexPupilsAndOfferings();
        indexScores();
        buildColumns();
        buildCells(rules);
    }

    QList<ReportCardDocument> documents(const std::optional<QString>& anchorTermId, const QList<YearTerm>& terms);

private:
    void indexPupilsAndOfferings();
    void indexScores();
    void buildColumns();
    void buildCells(const QHash<QString, SequenceRule>& rules);
    const Score* scoreOf(int assessment, int pupil) const;
    PupilSubject pupilSubject(int pupil, int offering) const;
    SubjectMark columnMark(int pupil, const Cell& cell, const Column& column, PeriodItem& item) const;

    // Held by reference, so the input must outlive this object.
    const ReportInput& m_input;
    qsizetype m_pupils = 0;
    std::vector<int> m_pupilSlot; // per pupil entry: the first entry with its id
    QHash<QString, int> m_pupilById;
    QHash<QString, int> m_offeringById;
    QHash<QString, int> m_assessmentById; // the first kept assessment of each id
    std::vector<int> m_kept; // indices into `assessments` of those of known offerings
    std::vector<int> m_assessmentSlot; // per kept assessment: the first kept one with its id
    std::vector<int> m_offeringOf; // per kept assessment
    std::vector<int> m_columnOf; // per kept assessment; -1 when it plays no part
    std::vector<std::optional<SequenceRule>> m_ruleOf; // per kept assessment
    // One flat table with `m_pupils` entries for each assessment; an entry lies at assessment slot
    // * pupils + pupil slot.
    std::vector<Score> m_scores; // kept assessment slot x pupil slot
    std::vector<Column> m_columns;
    // One flat table with a row per offering; an entry lies at offering * number of columns +
    // column.
    std::vector<Cell> m_cells; // offering x column
};

void ClassComputation::indexPupilsAndOfferings()
{
    m_pupils = m_input.students.size();
    m_pupilSlot.resize(std::size_t(m_pupils));
    // A pupil listed twice keeps two entries, and so gets two cards, but both read the scores
    // stored under the first.
    for (int i = 0; i < m_pupils; ++i)
        m_pupilSlot[std::size_t(i)] = firstIndex(m_pupilById, m_input.students[i].id, i);
    for (int o = 0; o < m_input.offerings.size(); ++o)
        firstIndex(m_offeringById, m_input.offerings[o].id, o);
    for (int a = 0; a < m_input.assessments.size(); ++a) {
        const AssessmentInput& assessment = m_input.assessments[a];
        const auto offering = m_offeringById.constFind(assessment.offeringId);
        // Assessments of unknown offerings drop out here. From this point on, assessments are
        // numbered by their position in `m_kept`; the vectors filled below run parallel to it.
        if (offering == m_offeringById.cend())
            continue;
        const int kept = int(m_kept.size());
        m_kept.push_back(a);
        m_offeringOf.push_back(*offering);
        // Assessments that repeat an id stay separate entries but share the score row of the
        // first.
        m_assessmentSlot.push_back(firstIndex(m_assessmentById, assessment.id, kept));
    }
}

void ClassComputation::indexScores()
{
    // A dense table, so a pupil without a mark row still has an entry, an empty one, and lookups
    // need no existence check.
    m_scores.resize(m_kept.size() * std::size_t(m_pupils));
    // Marks come mostly grouped by assessment: the last assessment found is tried first.
    QString lastId;
    auto assessment = m_assessmentById.cend();
    for (const MarkInput& mark : m_input.marks) {
        // The remembered iterator stays valid because the index is no longer changed. After an id
        // that was not found it equals the end, which forces a fresh lookup.
        if (assessment == m_assessmentById.cend() || mark.assessmentId != lastId) {
            assessment = m_assessmentById.constFind(mark.assessmentId);
            lastId = mark.assessmentId;
        }
        const auto pupil = m_pupilById.constFind(mark.studentId);
        if (assessment == m_assessmentById.cend() || pupil == m_pupilById.cend())
            continue;
        Score& entry = m_scores[std::size_t(*assessment) * std::size_t(m_pupils) + std::size_t(*pupil)];
        // When several rows concern the same pupil and assessment, the last one with a score wins
        // and a row without one erases nothing: 12 followed by none stays 12. Remarks follow the
        // same rule, with blank ones counting as none.
        if (mark.score)
            entry.score = mark.score;
        if (mark.remark) {
            const QString remark = mark.remark->trimmed();
            if (!remark.isEmpty())
                entry.remark = remark;
        }
    }
}

const Score* ClassComputation::scoreOf(int assessment, int pupil) const
{
    // Maps both numbers to the first entry with the same id, which is where indexScores() stored
    // the data. The result is not null, and stays valid because the table is not resized again.
    return &m_scores[std::size_t(m_assessmentSlot[std::size_t(assessment)]) * std::size_t(m_pupils)
        + std::size_t(m_pupilSlot[std::size_t(pupil)])];
}

void ClassComputation::buildColumns()
{
    // Works in three steps: give each kept assessment a sequence or a name, number the resulting
    // columns with sequences first, then record each assessment's column.
    QHash<QString, int> sequenceById;
    for (int s = 0; s < m_input.sequences.size(); ++s)
        firstIndex(sequenceById, m_input.sequences[s].id, s);
    // Each kept assessment's sequence (index into `sequences`) or pseudo-column name; -1 and empty for neither.
    std::vector<int> sequenceOf(m_kept.size(), -1);
    std::vector<QString> pseudoOf(m_kept.size());
    std::vector<bool> sequenceUsed(std::size_t(m_input.sequences.size()), false);
    QList<QString> pseudoKeys;
    QHash<QString, int> representativeOf; // pseudo key -> kept assessment
    for (std::size_t k = 0; k < m_kept.size(); ++k) {
        const AssessmentInput& assessment = m_input.assessments[m_kept[k]];
        // An assessment whose sequence id is unknown is not lost: it falls through and is grouped
        // by its name, like one without a sequence.
        if (assessment.sequenceId) {
            const auto found = sequenceById.constFind(*assessment.sequenceId);
            if (found != sequenceById.cend()) {
                sequenceOf[k] = *found;
                sequenceUsed[std::size_t(*found)] = true;
                continue;
            }
        }
        const QString name = assessment.name.trimmed();
        if (name.isEmpty())
            continue;
        // Grouping is by trimmed name across all offerings, so "Test" in one subject and "Test "
        // in another share one column. The key also becomes the column's id.
        pseudoOf[k] = u"name:"_s + name;
        // The number comes back unchanged only for the first assessment of a name, so each key is
        // listed once, in order of first appearance.
        if (firstIndex(representativeOf, pseudoOf[k], int(k)) == int(k))
            pseudoKeys.append(pseudoOf[k]);
    }

    std::vector<int> realOrder;
    for (int s = 0; s < m_input.sequences.size(); ++s) {
        // A sequence without a kept assessment gets no column.
        if (sequenceUsed[std::size_t(s)])
            realOrder.push_back(s);
    }
    // Term order first, then the order within the term, then the name; the stable sort leaves full
    // ties in input order.
    std::stable_sort(realOrder.begin(), realOrder.end(), [&](int a, int b) {
        const SequenceInput& x = m_input.sequences[a];
        const SequenceInput& y = m_input.sequences[b];
        if (x.termOrder != y.termOrder)
            return x.termOrder < y.termOrder;
        if (x.order != y.order)
            return x.order < y.order;
        return x.name < y.name;
    });
    std::vector<int> columnOfSequence(std::size_t(m_input.sequences.size()), -1);
    for (const int s : realOrder) {
        const SequenceInput& sequence = m_input.sequences[s];
        columnOfSequence[std::size_t(s)] = int(m_columns.size());
        // The maximum starts as the common scale; buildCells() may replace it once it knows how
        // many assessments each cell holds.
        m_columns.push_back({{sequence.id, sequence.name, kScale, sequence.weight}, sequence.termId, true});
    }
    QHash<QString, int> columnOfPseudo;
    for (const QString& key : pseudoKeys) {
        // The first assessment of the name supplies the heading, maximum and weight shown for the
        // column. The column is booked under the card's own term, so its marks count towards that
        // term when averages are formed per term.
        const AssessmentInput& representative = m_input.assessments[m_kept[std::size_t(representativeOf[key])]];
        columnOfPseudo.insert(key, int(m_columns.size()));
        m_columns.push_back({{key, representative.name.trimmed(), representative.maxScore, representative.weight},
            m_input.term.id, false});
    }
    // Assessments with neither a known sequence nor a name keep -1 and affect neither marks nor
    // averages.
    m_columnOf.assign(m_kept.size(), -1);
    for (std::size_t k = 0; k < m_kept.size(); ++k) {
        if (sequenceOf[k] >= 0)
            m_columnOf[k] = columnOfSequence[std::size_t(sequenceOf[k])];
        else if (!pseudoOf[k].isEmpty())
            m_columnOf[k] = columnOfPseudo.value(pseudoOf[k]);
    }
}

void ClassComputation::buildCells(const QHash<QString, SequenceRule>& rules)
{
    const std::size_t columns = m_columns.size();
    m_cells.resize(std::size_t(m_input.offerings.size()) * columns);
    m_ruleOf.resize(m_kept.size());
    for (std::size_t k = 0; k < m_kept.size(); ++k) {
        if (m_columnOf[k] < 0)
            continue;
        const auto rule = rules.constFind(m_input.assessments[m_kept[k]].id);
        if (rule != rules.cend())
            m_ruleOf[k] = *rule;
        // Assessments are visited in ascending order, so each cell's list is ascending and its
        // front is the earliest.
        m_cells[std::size_t(m_offeringOf[k]) * columns + std::size_t(m_columnOf[k])].assessments.push_back(int(k));
    }
    // A real column keeps the maximum of its first assessment only when every offering has one assessment there.
    std::vector<int> firstAssessment(columns, -1);
    // Cleared for a column as soon as one offering has several assessments in it. Offerings with
    // none there are skipped and do not count against it.
    std::vector<bool> single(columns, true);
    for (std::size_t o = 0; o < std::size_t(m_input.offerings.size()); ++o) {
        for (std::size_t c = 0; c < columns; ++c) {
            Cell& cell = m_cells[o * columns + c];
            if (cell.assessments.empty())
                continue;
            single[c] = single[c] && cell.assessments.size() == 1;
            if (firstAssessment[c] < 0 || cell.assessments.front() < firstAssessment[c])
                firstAssessment[c] = cell.assessments.front();
            for (const int k : cell.assessments) {
                // The first assessment with a rule takes the special place; a later one with a
                // rule is treated as an ordinary test. If the second and third of three have
                // rules, the second is the sequence column and the first and third are tests.
                if (cell.sequenceColumn < 0 && m_ruleOf[std::size_t(k)])
                    cell.sequenceColumn = k;
                else
                    cell.tests.push_back(k);
            }
            // A column formed from a name cannot be closed, so no pupil is marked absent in it.
            cell.closed = m_columns[c].real
                && m_input.closedEntries.contains(
                    closedEntryKey(m_columns[c].sequence.id, m_input.offerings[int(o)].id));
        }
    }
    for (std::size_t c = 0; c < columns; ++c) {
        // With one assessment out of 30 in each offering that uses the column, the heading shows
        // 30; if one offering has two there, it stays at the common scale. Marks are converted to
        // that scale either way.
        if (m_columns[c].real && single[c] && firstAssessment[c] >= 0)
            m_columns[c].sequence.maxScore = m_input.assessments[m_kept[std::size_t(firstAssessment[c])]].maxScore;
    }
}

// Forms two things in one go: the mark printed on the card, which is returned, and the entry for
// the subject average, which is written to `item`.
SubjectMark ClassComputation::columnMark(int pupil, const Cell& cell, const Column& column, PeriodItem& item) const
{
    QList<MarkItem> tests;
    tests.reserve(qsizetype(cell.tests.size()));
    bool anyTestScored = false;
    double scoredWeights = 0;
    for (const int k : cell.tests) {
        const AssessmentInput& assessment = m_input.assessments[m_kept[std::size_t(k)]];
        const std::optional<double> score = scoreOf(k, pupil)->score;
        tests.append({assessment.maxScore, score, assessment.weight});
        anyTestScored = anyTestScored || score.has_value();
        // Adds up the weights of the tests that the pupil was actually scored on; a test without a
        // positive maximum adds nothing.
        if (score && assessment.maxScore > 0)
            scoredWeights += assessment.weight;
    }
    SubjectMark mark;
    if (cell.sequenceColumn < 0) {
        mark.mark = sequenceMark(tests, cell.closed, kScale);
        // Absent needs both: entry is closed and no test has a score. While entry is open, a
        // missing mark is just missing.
        mark.absent = cell.closed && !anyTestScored;
    } else {
        // Can be read without a check because buildCells() picks a sequence column only among
        // assessments that have a rule.
        const SequenceRule& rule = *m_ruleOf[std::size_t(cell.sequenceColumn)];
        const AssessmentInput& own = m_input.assessments[m_kept[std::size_t(cell.sequenceColumn)]];
        const std::optional<double> ownScore = scoreOf(cell.sequenceColumn, pupil)->score;
        mark.mark = ruleMark(rule, cell.closed, {own.maxScore, ownScore, 1}, tests, kScale);
        // A direct column holds the mark itself: the pupil is absent only when it holds none.
        const bool scored = rule.rule == SequenceRuleKind::direct ? ownScore.has_value() : anyTestScored;
        mark.absent = cell.closed && !scored;
    }
    // Goes through all assessments of the cell, the one with the rule included, and takes the
    // first remark.
    for (const int k : cell.assessments) {
        if (const std::optional<QString>& remark = scoreOf(k, pupil)->remark) {
            mark.remark = remark;
            break;
        }
    }
    // A named column weighs as much as the tests the pupil has: of two tests with weights 1 and 2,
    // if only the second is scored, it weighs 2. Without any it weighs 0 and the mean leaves it
    // out.
    item = {mark.mark, column.termId, column.real ? column.sequence.weight : scoredWeights};
    return mark;
}

PupilSubject ClassComputation::pupilSubject(int pupil, int offering) const
{
    PupilSubject subject;
    const OfferingInput& input = m_input.offerings[offering];
    // An offering without a list of takers is taken by the whole class.
    subject.takes = !input.takers || input.takers->contains(m_input.students[pupil].id);
    if (!subject.takes)
        return subject;
    const std::size_t columns = m_columns.size();
    subject.marks.resize(columns);
    for (std::size_t c = 0; c < columns; ++c) {
        const Cell& cell = m_cells[std::size_t(offering) * columns + c];
        // The mark stays unset and no item is added, so a column that the offering does not use
        // has no influence on the average.
        if (cell.assessments.empty())
            continue;
        PeriodItem item;
        subject.marks[c] = columnMark(pupil, cell, m_columns[c], item);
        subject.items.append(item);
    }
    // All columns go into one weighted mean regardless of term, and the per-term averages stay
    // empty.
    if (m_input.yearAverageMethod == YearAverageMethod::allSequences) {
        if (const std::optional<double> average = weightedMean(subject.items))
            subject.average = round1(*average);
        return subject;
    }
    double sum = 0;
    int count = 0;
    for (const auto& [termId, mean] : termMeans(subject.items)) {
        // Each term is rounded before the terms are averaged, so the year follows from the term
        // figures printed on the card. Term means 10.04, 10.04 and 10.14 become 10.0, 10.0 and
        // 10.1 and give 10.0, where the unrounded means would give 10.1.
        const std::optional<double> termAverage = mean ? std::optional(round1(*mean)) : std::nullopt;
        subject.termAverages.append({termId, termAverage});
        if (termAverage) {
            sum += *termAverage;
            ++count;
        }
    }
    // Terms count equally, and one without an average is left out instead of counting as 0.
    if (count > 0)
        subject.average = round1(sum / count);
    return subject;
}

// The general average from subject averages and their coefficients: round2 of each product, summed, over the
// sum of the coefficients; none when the coefficients do not add up to more than 0.
struct Totals {
    double points = 0;
    double coefficients = 0;

    void add(double average, double coefficient)
    {
        // Rounded per product in the same way as the weighted figure of a subject row, so the
        // points are the sum of what the rows show.
        points += round2(average * coefficient);
        coefficients += coefficient;
    }
    std::optional<double> general() const
    {
        // Averages 12.5 with coefficient 2 and 9 with coefficient 3 give (25 + 27) / 5 = 10.4.
        return coefficients > 0 ? std::optional(round1(points / coefficients)) : std::nullopt;
    }
};

QList<ReportCardDocument> ClassComputation::documents(
    const std::optional<QString>& anchorTermId, const QList<YearTerm>& terms)
{
    const std::size_t pupils = std::size_t(m_pupils);
    const std::size_t offerings = std::size_t(m_input.offerings.size());
    const bool annual = m_input.yearAverageMethod == YearAverageMethod::meanOfTerms;
    std::vector<QString> pupilIds(pupils);
    for (std::size_t p = 0; p < pupils; ++p)
        pupilIds[p] = m_input.students[int(p)].id;

    // All pupils' subject results come before any card, because statistics and ranks need the
    // whole class.
    std::vector<PupilSubject> subjects(pupils * offerings); // pupil x offering
    for (std::size_t p = 0; p < pupils; ++p) {
        for (std::size_t o = 0; o < offerings; ++o)
            subjects[p * offerings + o] = pupilSubject(int(p), int(o));
    }

    // Class statistics and subject ranks per offering.
    std::vector<std::optional<ClassStatistics>> statistics(offerings);
    std::vector<std::optional<int>> subjectRanks(pupils * offerings);
    for (std::size_t o = 0; o < offerings; ++o) {
        // Three parallel lists of just the pupils with an average; `who` leads from a place in
        // them back to the pupil.
        std::vector<double> averages;
        std::vector<QString> ids;
        std::vector<std::size_t> who;
        for (std::size_t p = 0; p < pupils; ++p) {
            if (const std::optional<double>& average = subjects[p * offerings + o].average) {
                averages.push_back(*average);
                ids.push_back(pupilIds[p]);
                who.push_back(p);
            }
        }
        // Leaves the statistics unset, and keeps the minimum, maximum and division below away from
        // an empty list.
        if (averages.empty())
            continue;
        const auto [lowest, highest] = std::minmax_element(averages.begin(), averages.end());
        const double sum = std::accumulate(averages.begin(), averages.end(), 0.0);
        statistics[o] = ClassStatistics {*lowest, *highest, round1(sum / double(averages.size()))};
        const std::vector<int> ranks = competitionRanks(averages, ids);
        for (std::size_t i = 0; i < who.size(); ++i)
            subjectRanks[who[i] * offerings + o] = ranks[i];
    }

    // Totals and general averages per pupil.
    std::vector<Totals> totals(pupils);
    std::vector<std::optional<double>> generals(pupils);
    std::vector<QList<std::optional<double>>> termGenerals(pupils);
    for (std::size_t p = 0; p < pupils; ++p) {
        for (std::size_t o = 0; o < offerings; ++o) {
            // Also filled on annual cards, where it supplies the total points and coefficients but
            // not the general average.
            if (const std::optional<double>& average = subjects[p * offerings + o].average)
                totals[p].add(*average, m_input.offerings[int(o)].coefficient);
        }
        if (!annual) {
            generals[p] = totals[p].general();
            continue;
        }
        // The annual general average is the mean of the pupil's term generals: 11.2 and 12.4 give
        // 11.8. It therefore need not equal total points over total coefficient.
        double sum = 0;
        int count = 0;
        for (const YearTerm& term : terms) {
            Totals termTotals;
            for (std::size_t o = 0; o < offerings; ++o) {
                if (const std::optional<double> average = termAverageOf(subjects[p * offerings + o], term.id))
                    termTotals.add(*average, m_input.offerings[int(o)].coefficient);
            }
            const std::optional<double> general = termTotals.general();
            // Appended even when empty, so that the list stays in step with `terms`.
            termGenerals[p].append(general);
            if (general) {
                sum += *general;
                ++count;
            }
        }
        if (count > 0)
            generals[p] = round1(sum / count);
    }

    // The class standing over the ranked pupils.
    ReportClassPlacement standing = m_input.placement;
    std::vector<double> rankedValues;
    std::vector<QString> rankedIds;
    std::vector<std::size_t> ranked;
    for (std::size_t p = 0; p < pupils; ++p) {
        if (generals[p]) {
            rankedValues.push_back(*generals[p]);
            rankedIds.push_back(pupilIds[p]);
            ranked.push_back(p);
        }
    }
    const std::vector<int> ranks = competitionRanks(rankedValues, rankedIds);
    // 0 remains for pupils without a general average, which is what isRanked() tests.
    std::vector<int> rankOf(pupils, 0);
    for (std::size_t i = 0; i < ranked.size(); ++i)
        rankOf[ranked[i]] = ranks[i];
    // Counts how many ranked pupils share each average; rounding beforehand makes equal averages
    // equal keys.
    QHash<double, int> sameAverage;
    for (const double value : rankedValues)
        ++sameAverage[value];
    standing.classSize = int(rankedValues.size());
    standing.passCount
        = int(std::count_if(rankedValues.begin(), rankedValues.end(), [](double value) { return value >= kPassMark; }));
    // Cleared first, so that a class without ranked pupils shows 0 and not whatever the input
    // carried.
    standing.classAverage = 0;
    standing.lowest = 0;
    standing.highest = 0;
    if (!rankedValues.empty()) {
        const auto [lowest, highest] = std::minmax_element(rankedValues.begin(), rankedValues.end());
        standing.classAverage
            = round1(std::accumulate(rankedValues.begin(), rankedValues.end(), 0.0) / double(rankedValues.size()));
        standing.lowest = *lowest;
        standing.highest = *highest;
    }

    // The columns the cards show.
    QList<ReportSequence> shown;
    std::vector<std::size_t> shownColumns;
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        // An annual card with an anchor term shows just that term's columns. The hidden ones have
        // already counted in the averages; without an anchor all are shown.
        if (annual && anchorTermId && m_columns[c].termId != *anchorTermId)
            continue;
        shown.append(m_columns[c].sequence);
        shownColumns.push_back(c);
    }

    QList<ReportCardDocument> documents;
    documents.reserve(m_pupils);
    for (std::size_t p = 0; p < pupils; ++p) {
        const StudentInput& student = m_input.students[int(p)];
        ReportCardDocument document {
            .terms = annual ? terms : QList<YearTerm> {},
            .termAverages = annual ? termGenerals[p] : QList<std::optional<double>> {},
            .school = m_input.school,
            .student = student.profile,
            .term = m_input.term,
            .placement = standing,
            .sequences = shown,
            .attendance = m_input.attendance.value(student.id),
            .conduct = m_input.conduct.value(student.id),
            .images = {.badge = m_input.schoolBadge},
            .issuedAt = m_input.issuedAt,
        };
        // The standing is the same for the whole class; the rank and the tie are the pupil's own
        // part.
        document.placement.rank = rankOf[p];
        // A pupil without a general average stands in no tie, whoever else has 0.
        document.placement.tied = generals[p] && sameAverage.value(*generals[p]) > 1;
        for (std::size_t o = 0; o < offerings; ++o) {
            const PupilSubject& subject = subjects[p * offerings + o];
            if (!subject.takes)
                continue;
            const OfferingInput& offering = m_input.offerings[int(o)];
            ReportSubjectLine line {
                .offeringId = offering.id,
                .subjectName = offering.name,
                .coefficient = offering.coefficient,
                .average = subject.average,
                .rank = subjectRanks[p * offerings + o],
                .statistics = statistics[o],
                .teacherName = offering.teacherName,
                .groupName = offering.groupName,
                .passed = subject.average && *subject.average >= kPassMark,
            };
            if (subject.average)
                line.weighted = round2(*subject.average * offering.coefficient);
            line.marks.reserve(shown.size());
            // Follows the order of `shown`, so mark i belongs to heading i. A column that the
            // offering does not use gets an empty entry to keep the places aligned.
            for (const std::size_t c : shownColumns)
                line.marks.append(subject.marks[c].value_or(SubjectMark {}));
            // Searches all columns, not just the shown ones, so an annual card may carry a remark
            // from another term.
            for (const std::optional<SubjectMark>& mark : subject.marks) {
                if (mark && mark->remark) {
                    line.remark = mark->remark;
                    break;
                }
            }
            if (annual) {
                // One entry per term of the card, empty where the subject has no average, so the
                // rows line up.
                for (const YearTerm& term : terms)
                    line.termAverages.append(termAverageOf(subject, term.id));
            }
            document.subjectsPassed += line.passed ? 1 : 0;
            document.lines.append(std::move(line));
        }
        // The 0 stands for "none" here; the rank of 0 set above is what tells it from a real
        // average of 0.
        document.generalAverage = generals[p].value_or(0);
        document.passed = document.generalAverage >= kPassMark;
        document.totalCoefficient = totals[p].coefficients;
        document.totalPoints = round2(totals[p].points);
        documents.append(std::move(document));
    }
    return documents;
}

} // namespace

// Works on one list of items and rounds nothing, neither the term means nor the result, unlike
// pupilSubject(). For the per-term method, terms with means 10 and 13 give 11.5 however many items
// each holds.
std::optional<double> periodAverage(const QList<PeriodItem>& items, YearAverageMethod method)
{
    if (method == YearAverageMethod::allSequences)
        return weightedMean(items);
    double sum = 0;
    int count = 0;
    for (const auto& [termId, mean] : termMeans(items)) {
        if (mean) {
            sum += *mean;
            ++count;
        }
    }
    // With no term to average the answer is none, which also avoids dividing by 0.
    if (count == 0)
        return std::nullopt;
    return sum / count;
}

QList<ReportCardDocument> run(const ReportInput& input, const std::optional<QString>& anchorTermId,
    const QHash<QString, SequenceRule>& rules, const QList<YearTerm>& terms)
{
    // Without pupils or without offerings there is nothing to put on a card, so the result is an
    // empty list.
    if (input.students.isEmpty() || input.offerings.isEmpty())
        return {};
    // Keeps a reference to `input`, which is fine here because it ends with this call; the
    // documents are returned as values.
    ClassComputation computation(input, rules);
    return computation.documents(anchorTermId, terms);
}

} // namespace quillora::reportcards::ReportComputation
