#include "features/assessment/domain/mark_sheet_figures.h"

#include "quillora_domain/reportcards/report_computation.h"

#include <cmath>

namespace quillora::assessment::MarkSheetFigures {

using reportcards::EntryState;

bool locksEntry(EntryState state)
{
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

QString normalText(double value)
{
    if (value == std::trunc(value))
        return QString::number(qint64(value));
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
    return QString::number(value, 'f', 2);
}

} // namespace quillora::assessment::MarkSheetFigures
