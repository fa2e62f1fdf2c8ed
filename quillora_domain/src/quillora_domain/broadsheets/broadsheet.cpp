/*
 * Turns a list of report cards into one results table with its totals. The build step fixes the
 * subject columns first, reduces each card to a small record, sorts and ranks those records, and
 * only then makes the rows and the summaries from them. The later queries work from the finished
 * rows and departments, and several of them rely on the row order that the build leaves: pupils
 * with an average first, from best to worst. A missing average stays an empty optional throughout,
 * so it never counts as a zero in a mean.
 */
#include "quillora_domain/broadsheets/broadsheet.h"

#include "quillora_domain/grading/decimal_text.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace quillora::broadsheets {

using reportcards::ReportCardDocument;
using reportcards::ReportSubjectLine;

namespace {

// A pupil's figures before the rows are built.
struct PupilRecord {
    // Points into the list given to build, so a record is usable only while that list stays alive
    // and unchanged.
    const ReportCardDocument* document = nullptr;
    QString name;
    // Keyed like the columns; a taken subject without an average is kept as an entry with no
    // value, which summariseSubjects counts as a taker.
    QMap<QString, std::optional<double>> marks;
    std::optional<double> average;
};

// Place of one ranked record, held in a list parallel to the sorted records until the rows are
// made.
struct Standing {
    int rank = 0;
    bool tie = false;
};

// The id wins over the name, so subjects whose department is on record group together even when
// the cards spell its name differently. With neither, the key is empty, which groupByDepartment
// sorts last.
QString groupKey(const BroadsheetSubject& subject)
{
    if (subject.departmentId)
        return *subject.departmentId;
    return subject.departmentName.value_or(QString());
}

// Walks the cards in load order and opens a column the first time a key turns up, so the name and
// coefficient come from that first card and later cards cannot change them.
QList<BroadsheetSubject> subjectColumns(const QHash<QString, SubjectDepartment>& departmentOfSubject,
    const QList<ReportCardDocument>& documents, const std::optional<QSet<QString>>& filter,
    const Broadsheet::KeyOf& keyOf)
{
    QList<BroadsheetSubject> subjects;
    QSet<QString> seen;
    for (const ReportCardDocument& document : documents) {
        for (const ReportSubjectLine& line : document.lines) {
            const QString key = keyOf(line.offeringId);
            if ((filter && !filter->contains(key)) || seen.contains(key))
                continue;
            seen.insert(key);
            BroadsheetSubject subject {key, line.subjectName, line.coefficient, std::nullopt, line.groupName};
            // The department on record replaces the group name printed on the card, which serves
            // only for subjects missing from the map.
            if (const auto known = departmentOfSubject.constFind(key); known != departmentOfSubject.cend()) {
                subject.departmentId = known->id;
                subject.departmentName = known->name;
            }
            subjects.append(std::move(subject));
        }
    }
    return subjects;
}

// Groups the subjects by department: named groups by name, then the subjects without a department; subjects
// by name within a group. Rewrites `subjects` into that column order.
QList<BroadsheetDepartment> groupByDepartment(QList<BroadsheetSubject>& subjects)
{
    QList<QString> order;
    QHash<QString, QList<BroadsheetSubject>> groups;
    for (const BroadsheetSubject& subject : subjects) {
        const QString key = groupKey(subject);
        if (!groups.contains(key))
            order.append(key);
        groups[key].append(subject);
    }
    // Calling first() is valid here because a key enters the order list together with its first
    // subject, so no group is empty.
    const auto groupName = [&](const QString& key) { return groups[key].first().departmentName.value_or(QString()); };
    std::stable_sort(order.begin(), order.end(), [&](const QString& a, const QString& b) {
        // When just one of the two keys is empty, the named one goes first. Two named groups
        // compare by lower-cased name, and equal names keep the order in which they were met.
        if (a.isEmpty() != b.isEmpty())
            return b.isEmpty();
        return groupName(a).toLower() < groupName(b).toLower();
    });
    QList<BroadsheetDepartment> departments;
    QList<BroadsheetSubject> columns;
    for (const QString& key : order) {
        QList<BroadsheetSubject>& group = groups[key];
        std::stable_sort(group.begin(), group.end(),
            [](const BroadsheetSubject& a, const BroadsheetSubject& b) { return a.name.toLower() < b.name.toLower(); });
        BroadsheetDepartment department {key, groupName(key), {}};
        for (const BroadsheetSubject& subject : group) {
            department.subjectKeys.append(subject.key);
            columns.append(subject);
        }
        departments.append(std::move(department));
    }
    // The caller's list must follow the same order as the subject keys in the departments, since
    // the column summaries are made from it.
    subjects = std::move(columns);
    return departments;
}

// Reduces a card to its counted marks and its overall average. Returns nothing when the filter
// leaves no line, which is not the same as a pupil with lines but no average: that pupil still
// gets a row.
std::optional<PupilRecord> pupilRecord(
    const ReportCardDocument& document, const std::optional<QSet<QString>>& filter, const Broadsheet::KeyOf& keyOf)
{
    PupilRecord record {&document, pupilName(document), {}, std::nullopt};
    QList<std::pair<std::optional<double>, double>> weighted;
    bool anyAverage = false;
    bool anyLine = false;
    for (const ReportSubjectLine& line : document.lines) {
        const QString key = keyOf(line.offeringId);
        if (filter && !filter->contains(key))
            continue;
        anyLine = true;
        record.marks.insert(key, line.average);
        weighted.append({line.average, line.coefficient});
        anyAverage = anyAverage || line.average.has_value();
    }
    if (!anyLine)
        return std::nullopt;
    // The card's general average is taken only when at least one line has an average, so that a
    // card without marks goes unranked whatever figure it carries. A filter makes that figure
    // unsuitable, as it covers more than the counted subjects, so the mean is worked out again
    // from the counted lines.
    if (!filter)
        record.average = anyAverage ? std::optional(document.generalAverage) : std::nullopt;
    else
        record.average = weightedMean(weighted);
    return record;
}

// The empty check has to come first, because max_element returns the end iterator for an empty
// list and that must not be dereferenced.
std::optional<double> bestOf(const QList<double>& values)
{
    return values.isEmpty() ? std::nullopt : std::optional(*std::max_element(values.begin(), values.end()));
}

std::optional<double> worstOf(const QList<double>& values)
{
    return values.isEmpty() ? std::nullopt : std::optional(*std::min_element(values.begin(), values.end()));
}

// Pupils without an entry are skipped, while an entry without a value counts as a taker only. With
// entries 12, 8 and one without value, takers is 3, marked 2, passed 1 and the mean 10.
QList<SubjectSummary> summariseSubjects(const QList<BroadsheetSubject>& subjects, const QList<BroadsheetRow>& rows)
{
    QList<SubjectSummary> summaries;
    for (const BroadsheetSubject& subject : subjects) {
        SubjectSummary summary {subject.name, 0, 0, 0, {}, {}, {}};
        QList<double> values;
        for (const BroadsheetRow& row : rows) {
            const auto entry = row.marks.constFind(subject.key);
            if (entry == row.marks.cend())
                continue;
            ++summary.takers;
            if (*entry)
                values.append(**entry);
        }
        summary.marked = int(values.size());
        summary.passed = int(
            std::count_if(values.begin(), values.end(), [](double value) { return value >= Broadsheet::passMark; }));
        summary.mean = arithmeticMean(values);
        summary.lowest = worstOf(values);
        summary.highest = bestOf(values);
        summaries.append(std::move(summary));
    }
    return summaries;
}

QList<ClassSummary> summariseClasses(const QList<BroadsheetRow>& rows)
{
    QList<QString> order;
    // Holds pointers to the caller's rows to avoid copying them; they stay valid because the rows
    // do not change during this function.
    QHash<QString, QList<const BroadsheetRow*>> groups;
    for (const BroadsheetRow& row : rows) {
        if (!groups.contains(row.classId))
            order.append(row.classId);
        groups[row.classId].append(&row);
    }
    QList<ClassSummary> summaries;
    for (const QString& classId : order) {
        const QList<const BroadsheetRow*>& group = groups[classId];
        QList<double> averages;
        for (const BroadsheetRow* row : group) {
            if (row->average)
                averages.append(*row->average);
        }
        // The size counts every row of the class, but the passes, the mean and the highest use
        // only pupils with an average.
        summaries.append({group.first()->className, int(group.size()), int(averages.size()),
            int(std::count_if(averages.begin(), averages.end(), [](double a) { return a >= Broadsheet::passMark; })),
            arithmeticMean(averages), bestOf(averages)});
    }
    // A class without a mean is compared as -1, which puts it below a class whose mean is 0. Equal
    // means keep the order in which the classes first occur in the rows.
    std::stable_sort(summaries.begin(), summaries.end(),
        [](const ClassSummary& a, const ClassSummary& b) { return a.mean.value_or(-1) > b.mean.value_or(-1); });
    return summaries;
}

// Half of n with the odd one included: 7 gives 4 and 6 gives 3.
int halfUp(qsizetype n)
{
    return int((n + 1) / 2);
}

} // namespace

QString pupilName(const ReportCardDocument& document)
{
    // Trimming also removes the joining space when one of the two names is empty.
    return (document.student.lastName + u' ' + document.student.firstName).trimmed();
}

// A pair without a value is left out together with its weight. For (12, 2), (none, 3) and (15, 1)
// the sum is 39 over a weight of 3, giving 13; counting the empty pair's weight would give 6.5.
std::optional<double> weightedMean(const QList<std::pair<std::optional<double>, double>>& pairs)
{
    double sum = 0;
    double weights = 0;
    for (const auto& [value, weight] : pairs) {
        if (!value)
            continue;
        sum += *value * weight;
        weights += weight;
    }
    // Covers an empty list and a list without values too, as both leave the weights at 0.
    return weights == 0 ? std::nullopt : std::optional(sum / weights);
}

std::optional<double> arithmeticMean(const QList<double>& values)
{
    if (values.isEmpty())
        return std::nullopt;
    double sum = 0;
    for (double value : values)
        sum += value;
    return sum / double(values.size());
}

// The order of steps matters: rows need the departments and coefficients, and the summaries need
// the finished rows.
Broadsheet Broadsheet::build(const QHash<QString, SubjectDepartment>& departmentOfSubject,
    const QList<ReportCardDocument>& documents, const GradeBandsFor& gradeBandsFor,
    const std::optional<QSet<QString>>& subjectFilter, const KeyOf& keyOf)
{
    Broadsheet sheet;
    if (documents.isEmpty())
        return sheet;
    sheet.subjects = subjectColumns(departmentOfSubject, documents, subjectFilter, keyOf);
    sheet.departments = groupByDepartment(sheet.subjects);
    QHash<QString, double> coefficients;
    // Department averages weigh a subject by its column's coefficient, the same for all pupils,
    // whereas the filtered overall average in pupilRecord uses the coefficients of the pupil's own
    // card.
    for (const BroadsheetSubject& subject : std::as_const(sheet.subjects))
        coefficients.insert(subject.key, subject.coefficient);

    QList<PupilRecord> ranked;
    QList<PupilRecord> unranked;
    for (const ReportCardDocument& document : documents) {
        if (std::optional<PupilRecord> record = pupilRecord(document, subjectFilter, keyOf))
            (record->average ? ranked : unranked).append(std::move(*record));
    }
    // Dereferencing is valid because only records with an average enter this list. Pupils with
    // equal averages stay in document order.
    std::stable_sort(ranked.begin(), ranked.end(),
        [](const PupilRecord& a, const PupilRecord& b) { return *a.average > *b.average; });
    std::stable_sort(unranked.begin(), unranked.end(),
        [](const PupilRecord& a, const PupilRecord& b) { return a.name.toLower() < b.name.toLower(); });

    // Averages 15, 14, 14, 12 get ranks 1, 2, 2, 4: an equal average copies the rank before it,
    // and the next different one takes its position plus one. Both 14s are marked as ties, the
    // first by looking ahead. The comparison is exact, on unrounded values.
    QList<Standing> standings(ranked.size());
    for (qsizetype i = 0; i < ranked.size(); ++i) {
        const double average = *ranked[i].average;
        const bool sameAsBefore = i > 0 && *ranked[i - 1].average == average;
        standings[i].rank = sameAsBefore ? standings[i - 1].rank : int(i) + 1;
        standings[i].tie = sameAsBefore || (i + 1 < ranked.size() && *ranked[i + 1].average == average);
    }

    // A pupil without a standing keeps an empty rank and no tie.
    const auto rowOf = [&](const PupilRecord& record, std::optional<Standing> standing) {
        const ReportCardDocument& card = *record.document;
        BroadsheetRow row;
        row.studentId = card.student.id;
        row.name = record.name;
        row.dateOfBirth = card.student.dateOfBirth;
        row.classId = card.placement.id;
        row.className = card.placement.name;
        row.absences = card.attendance.absent;
        row.marks = record.marks;
        for (const BroadsheetDepartment& department : std::as_const(sheet.departments)) {
            QList<std::pair<std::optional<double>, double>> pairs;
            for (const QString& key : department.subjectKeys) {
                if (const auto mark = row.marks.constFind(key); mark != row.marks.cend())
                    pairs.append({*mark, coefficients.value(key, 1)});
            }
            // Inserted even when there is no mean, so that each row has an entry for every
            // department of the sheet.
            row.departmentAverages.insert(department.key, weightedMean(pairs));
        }
        row.average = record.average;
        if (standing) {
            row.rank = standing->rank;
            row.tie = standing->tie;
        }
        row.passed = row.average && *row.average >= passMark;
        if (row.average) {
            // Bands are looked up by percentage and by the pupil's own class, so an average of 13
            // becomes 13 / 20 * 100 = 65.
            const std::optional<tpl::GradeBand> band
                = tpl::GradeBand::of(gradeBandsFor(row.classId), *row.average / scale * 100);
            if (band)
                row.remark = band->descriptor;
        }
        return row;
    };
    sheet.rows.reserve(ranked.size() + unranked.size());
    // Records and standings are matched by index, so the records must not be reordered once the
    // standings are computed.
    for (qsizetype i = 0; i < ranked.size(); ++i)
        sheet.rows.append(rowOf(ranked[i], standings[i]));
    for (const PupilRecord& record : std::as_const(unranked))
        sheet.rows.append(rowOf(record, std::nullopt));

    sheet.subjectSummaries = summariseSubjects(sheet.subjects, sheet.rows);
    sheet.classSummaries = summariseClasses(sheet.rows);
    return sheet;
}

// Returns copies in row order, which is what lets highest, lowest, top and bottom read positions
// instead of comparing averages.
QList<BroadsheetRow> Broadsheet::ranked() const
{
    QList<BroadsheetRow> result;
    for (const BroadsheetRow& row : rows) {
        if (row.average)
            result.append(row);
    }
    return result;
}

int Broadsheet::passCount() const
{
    return int(std::count_if(rows.begin(), rows.end(), [](const BroadsheetRow& row) { return row.passed; }));
}

// A row passes only if it has an average, so the passes cannot outnumber the ranked pupils and the
// rate stays between 0 and 1.
double Broadsheet::passRate() const
{
    const qsizetype n = ranked().size();
    return n == 0 ? 0 : double(passCount()) / double(n);
}

// Each ranked pupil counts once, so on a sheet of several classes this is not the mean of the
// class means.
std::optional<double> Broadsheet::mean() const
{
    QList<double> averages;
    for (const BroadsheetRow& row : rows) {
        if (row.average)
            averages.append(*row.average);
    }
    return arithmeticMean(averages);
}

std::optional<double> Broadsheet::highest() const
{
    const QList<BroadsheetRow> best = ranked();
    return best.isEmpty() ? std::nullopt : best.first().average;
}

std::optional<double> Broadsheet::lowest() const
{
    const QList<BroadsheetRow> best = ranked();
    return best.isEmpty() ? std::nullopt : best.last().average;
}

QList<AverageBand> Broadsheet::distribution() const
{
    static constexpr double edges[] = {0, 5, 10, 12, 14, 16};
    constexpr qsizetype bandCount = std::size(edges);
    const auto edgeText = [](double edge) {
        // The current edges are whole numbers and print without decimals; the other branch serves
        // an edge such as 12.5.
        return edge == std::floor(edge) ? QString::number(qint64(edge)) : grading::fixedDecimalText(edge, 1);
    };
    QList<AverageBand> bands;
    for (qsizetype i = 0; i < bandCount; ++i) {
        const bool last = i + 1 == bandCount;
        bands.append({last ? edgeText(edges[i]) + u'+' : edgeText(edges[i]) + u'-' + edgeText(edges[i + 1]), 0});
    }
    for (const BroadsheetRow& row : rows) {
        if (!row.average)
            continue;
        // Searches from the highest edge down and stops at the first one reached, so a lower edge
        // belongs to its own band: 10 counts in "10-12" and 9.99 in "5-10".
        for (qsizetype i = bandCount - 1; i >= 0; --i) {
            if (*row.average >= edges[i]) {
                ++bands[i].count;
                break;
            }
        }
    }
    return bands;
}

// With 7 ranked pupils this takes 4 and bottom takes the other 3; a single pupil appears here
// only. From 10 on both take 5, so the two lists do not share a row.
QList<BroadsheetRow> Broadsheet::top() const
{
    const QList<BroadsheetRow> best = ranked();
    const qsizetype n = best.size();
    return best.first(n >= 10 ? 5 : halfUp(n));
}

QList<BroadsheetRow> Broadsheet::bottom() const
{
    QList<BroadsheetRow> best = ranked();
    const qsizetype n = best.size();
    QList<BroadsheetRow> weakest = best.last(n >= 10 ? 5 : n - halfUp(n));
    // The last rows are still best first, so they are reversed to start with the lowest average.
    std::reverse(weakest.begin(), weakest.end());
    return weakest;
}

QList<DepartmentFigure> Broadsheet::departmentFigures() const
{
    QList<DepartmentFigure> figures;
    for (const BroadsheetDepartment& department : departments) {
        QList<double> averages;
        for (const BroadsheetRow& row : rows) {
            // Pupils without an average in this department are left out of both the mean and the
            // pass rate.
            if (const std::optional<double> average = row.departmentAverages.value(department.key))
                averages.append(*average);
        }
        const qsizetype passed
            = std::count_if(averages.begin(), averages.end(), [](double a) { return a >= passMark; });
        figures.append({arithmeticMean(averages), department.name,
            averages.isEmpty() ? 0 : double(passed) / double(averages.size())});
    }
    return figures;
}

} // namespace quillora::broadsheets
