/*
 * Checks the dates of a school year and its terms, and derives the dates and label of the
 * following year. The check gathers every problem it meets into a list instead of stopping at the
 * first, and an empty list means none was found. The functions keep no state between calls.
 */
#include "quillora_domain/calendar/academic_calendar.h"

using namespace Qt::StringLiterals;

namespace quillora::domain {

QString toString(CalendarIssue issue)
{
    switch (issue) {
    case CalendarIssue::yearDatesMissing:
        return u"CalendarIssue.yearDatesMissing"_s;
    case CalendarIssue::yearEndsBeforeStart:
        return u"CalendarIssue.yearEndsBeforeStart"_s;
    case CalendarIssue::termDatesMissing:
        return u"CalendarIssue.termDatesMissing"_s;
    case CalendarIssue::termEndsBeforeStart:
        return u"CalendarIssue.termEndsBeforeStart"_s;
    case CalendarIssue::termOutsideYear:
        return u"CalendarIssue.termOutsideYear"_s;
    case CalendarIssue::termsOverlap:
        return u"CalendarIssue.termsOverlap"_s;
    }
    // Reached only by a value outside the enumerators.
    return {};
}

const CalendarProblem CalendarProblem::yearDatesMissing {CalendarIssue::yearDatesMissing, std::nullopt};
const CalendarProblem CalendarProblem::yearEndsBeforeStart {CalendarIssue::yearEndsBeforeStart, std::nullopt};

QString CalendarProblem::toString() const
{
    // The namespace is spelled out because this member function hides the free function of the
    // same name.
    return u"CalendarProblem(%1, %2)"_s.arg(domain::toString(issue), termId.value_or(u"null"_s));
}

size_t qHash(const CalendarProblem& problem, size_t seed) noexcept
{
    // Hashing whether a term id is present keeps a problem without a term apart from one whose
    // term id is empty.
    return qHashMulti(seed, int(problem.issue), problem.termId.has_value(), problem.termId.value_or(QString()));
}

namespace AcademicCalendar {

// Terms are taken in the order given, and each is compared with the nearest earlier term that has
// usable dates.
QList<CalendarProblem> check(
    const QList<TermWindow>& terms, const std::optional<QDate>& yearStart, const std::optional<QDate>& yearEnd)
{
    QList<CalendarProblem> problems;
    const bool yearDated = yearStart && yearEnd;
    if (!yearDated)
        problems.append(CalendarProblem::yearDatesMissing);
    else if (*yearEnd <= *yearStart)
        problems.append(CalendarProblem::yearEndsBeforeStart);

    std::optional<QDate> previousEnd;
    for (const TermWindow& term : terms) {
        if (!term.startsOn || !term.endsOn) {
            problems.append({CalendarIssue::termDatesMissing, term.termId});
            // A term with missing or reversed dates gets this one problem and does not become the
            // previous term for the next comparison.
            continue;
        }
        if (*term.startsOn >= *term.endsOn) {
            problems.append({CalendarIssue::termEndsBeforeStart, term.termId});
            continue;
        }
        if (yearDated && (*term.startsOn < *yearStart || *term.endsOn > *yearEnd))
            problems.append({CalendarIssue::termOutsideYear, term.termId});
        // Both end days belong to their term, so starting on the day the previous term ends is an
        // overlap. A term can be reported here and as outside the year.
        if (previousEnd && *term.startsOn <= *previousEnd)
            problems.append({CalendarIssue::termsOverlap, term.termId});
        previousEnd = term.endsOn;
    }
    return problems;
}

// From 23:00 to 01:00 the next day counts as 1, and a target in the past gives 0.
int daysLeft(const QDateTime& from, const QDateTime& to)
{
    // Counted in calendar days, so that a change to or from summer time on the way takes no day off.
    return int(qMax<qint64>(0, from.date().daysTo(to.date())));
}

QDate nextYearDate(const QDate& date)
{
    const QDate same(date.year() + 1, date.month(), date.day());
    if (same.isValid())
        return same;
    // For a valid date only 29 February can fail to exist a year later: 29 February 2024 becomes
    // 28 February 2025.
    return QDate(date.year() + 1, date.month(), 28);
}

// Raises each block of four digits by one and copies the rest, so "2024/2025" becomes "2025/2026".
// A label without such a block, like "Year 3", gets the suffix instead.
QString nextYearLabel(const QString& label)
{
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    QString result;
    bool raised = false;
    qsizetype i = 0;
    while (i < label.size()) {
        if (!isDigit(label.at(i))) {
            result.append(label.at(i++));
            continue;
        }
        qsizetype end = i;
        while (end < label.size() && isDigit(label.at(end)))
            ++end;
        // A longer run of digits is cut into fours from the left, so "20242025" gives "20252026";
        // fewer than four left over are copied unchanged.
        for (; end - i >= 4; i += 4) {
            result.append(QString::number(label.mid(i, 4).toInt() + 1));
            raised = true;
        }
        result.append(label.mid(i, end - i));
        i = end;
    }
    return raised ? result : label + u" (next)"_s;
}

} // namespace AcademicCalendar

} // namespace quillora::domain
