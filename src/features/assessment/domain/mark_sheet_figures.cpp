/*
 * Works out the averages, ranks and class figures of a mark sheet and writes numbers as text. Cell
 * values come in through a callback, so the arithmetic does not depend on how a cell's text is
 * parsed. The full rebuild walks the cells pupil by pupil, gathers sums per pupil and per column
 * on the way, and ranks the pupils only once the last average is known. An empty cell is left out
 * of sums and counts; it does not weigh as zero.
 */
#include "features/assessment/domain/mark_sheet_figures.h"

#include "quillora_domain/reportcards/report_computation.h"

#include <cmath>

namespace quillora::assessment {

std::optional<int> SheetSummary::passPercent() const
{
    if (graded == 0)
        return std::nullopt;
    // 100.0 keeps this from being a whole-number division: 1 of 8 is 12.5 and gives 13.
    return int(std::round(passed * 100.0 / graded));
}

} // namespace quillora::assessment

namespace quillora::assessment::MarkSheetFigures {

using reportcards::EntryState;

bool locksEntry(EntryState state)
{
    // The states that allow entry are the ones named, so a state added to the enum later is locked
    // until it is listed here.
    return state != EntryState::unscheduled && state != EntryState::open && state != EntryState::reopened;
}

bool isComputed(const MarkColumn& column)
{
    return column.seq && reportcards::sequenceRuleKindNamed(column.rule) != reportcards::SequenceRuleKind::direct;
}

std::optional<double> computed(
    const QString& studentId, const MarkColumn& column, const QList<MarkColumn>& columns, const CellValue& value)
{
    QList<reportcards::MarkItem> tests;
    for (const MarkColumn& test : columns) {
        // Sequence columns are skipped, so `value` is asked for tests only. A callback may
        // therefore call this function for a sequence column without looping.
        if (test.seq || test.sequenceId != column.sequenceId)
            continue;
        tests.append(reportcards::MarkItem {test.max, value(studentId, test), 1});
    }
    const reportcards::SequenceRule rule {column.bestN, reportcards::sequenceRuleKindNamed(column.rule)};
    const reportcards::MarkItem direct {column.max, std::nullopt, 1};
    return reportcards::ReportComputation::ruleMark(rule, false, direct, tests, column.max);
}

std::optional<double> studentAverage(const QString& studentId, const QList<MarkColumn>& columns, const CellValue& value)
{
    double sum = 0;
    int counted = 0;
    for (const MarkColumn& column : columns) {
        const std::optional<double> mark = value(studentId, column);
        // A maximum of zero or less cannot be scaled, and the skip avoids dividing by it.
        // Otherwise 8 of 10 adds 16 and 15 of 20 adds 15, a mean of 15.5.
        if (!mark || column.max <= 0)
            continue;
        sum += *mark / column.max * 20;
        ++counted;
    }
    if (counted == 0)
        return std::nullopt;
    return sum / counted;
}

int rank(const std::optional<double>& average, const QList<std::optional<double>>& averages)
{
    if (!average)
        return 0;
    int above = 0;
    for (const std::optional<double>& other : averages) {
        // Only strictly higher averages count, so equal ones share a place: among 14, 12, 12 and
        // 10 the last has three above and is 4th.
        if (other && *other > *average)
            ++above;
    }
    return above + 1;
}

std::optional<double> classAverage(const MarkColumn& column, const QList<MarkStudent>& students, const CellValue& value)
{
    double sum = 0;
    int counted = 0;
    for (const MarkStudent& student : students) {
        if (const std::optional<double> mark = value(student.id, column)) {
            sum += *mark;
            ++counted;
        }
    }
    if (counted == 0)
        return std::nullopt;
    return sum / counted;
}

SheetFigures sheet(const QList<MarkColumn>& columns, const QList<MarkStudent>& students, const CellValue& value)
{
    SheetFigures figures;
    QList<double> columnSums(columns.size(), 0);
    QList<int> columnCounts(columns.size(), 0);
    QList<std::optional<double>> averages;
    averages.reserve(students.size());
    double averageSum = 0;
    for (const MarkStudent& student : students) {
        double sum = 0;
        int counted = 0;
        for (qsizetype c = 0; c < columns.size(); ++c) {
            const MarkColumn& column = columns[c];
            const std::optional<double> mark = value(student.id, column);
            if (!mark)
                continue;
            ++figures.summary.entered;
            columnSums[c] += *mark;
            ++columnCounts[c];
            // The cell has already been counted as entered and in its column's average; it is only
            // kept out of the pupil's own average.
            if (column.max <= 0)
                continue;
            sum += *mark / column.max * 20;
            ++counted;
        }
        const std::optional<double> average = counted ? std::optional(sum / counted) : std::nullopt;
        averages.append(average);
        figures.averages.insert(student.id, average);
        if (average) {
            averageSum += *average;
            ++figures.summary.graded;
            if (*average >= 10)
                ++figures.summary.passed;
        }
    }
    // Ranking needs the complete list. averages[i] belongs to students[i] because the loop above
    // appends one entry per pupil, also when it is none. Each rank scans the whole list, so the
    // work grows with the square of the class size.
    for (qsizetype i = 0; i < students.size(); ++i)
        figures.ranks.insert(students[i].id, rank(averages[i], averages));
    for (qsizetype c = 0; c < columns.size(); ++c) {
        figures.columnAverages.insert(
            columns[c].id, columnCounts[c] ? std::optional(columnSums[c] / columnCounts[c]) : std::nullopt);
    }
    figures.summary.total = int(students.size() * columns.size());
    if (figures.summary.graded)
        figures.summary.classAverage = averageSum / figures.summary.graded;
    return figures;
}

QList<int> visibleStudents(const QList<MarkStudent>& students, const QString& searchText)
{
    const QString needle = searchText.trimmed().toLower();
    QList<int> shown;
    shown.reserve(students.size());
    for (qsizetype i = 0; i < students.size(); ++i) {
        if (needle.isEmpty() || students[i].name.toLower().contains(needle)
            || students[i].code.toLower().contains(needle))
            shown.append(int(i));
    }
    return shown;
}

QString maxText(double max)
{
    return normalText(max);
}

QString noDecimals(double value)
{
    return QString::number(qint64(std::round(value)));
}

QString fixed(double value, int decimals)
{
    // The nudge matters where binary storage falls just short of a half: 1.005 at two decimals
    // scales to about 100.49999999999999, is lifted over 100.5 and gives 1.01.
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    // A figure that prints as an exact half (13.25 of 13.254 is not one) goes away from zero.
    const double rounded = std::round(scaled + (scaled >= 0 ? 1e-9 : -1e-9));
    return QString::number(rounded / scale, 'f', decimals);
}

QString normalText(double value)
{
    if (value == std::trunc(value))
        return QString::number(qint64(value));
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 reads 0.3.
    return QString::number(value, 'g', 15);
}

QString storedText(double value)
{
    if (value == std::trunc(value))
        return QString::number(qint64(value)) + QStringLiteral(".0");
    return QString::number(value, 'g', 15);
}

QString fillText(double value)
{
    if (value == std::trunc(value))
        return QString::number(qint64(value));
    // A value just off a whole number still gets its decimals: 12.999 gives 13.00.
    return QString::number(value, 'f', 2);
}

} // namespace quillora::assessment::MarkSheetFigures
