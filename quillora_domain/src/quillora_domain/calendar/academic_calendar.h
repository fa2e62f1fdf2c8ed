#pragma once

#include <QDate>
#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

namespace quillora::domain {

// What can be wrong with an academic year and its terms, in this order (the order is the value's index).
enum class CalendarIssue {
    yearDatesMissing, // the year's start or end is not set
    yearEndsBeforeStart, // the year's end is not after its start (equal dates included)
    termDatesMissing, // a term's start or end is not set
    termEndsBeforeStart, // a term's end is not after its start (equal dates included)
    termOutsideYear, // a term starts before the year starts or ends after it ends
    termsOverlap, // a term starts on or before the end of the previous well-formed term
};

// "CalendarIssue." followed by the value's name.
QString toString(CalendarIssue issue);

// One problem of a year: its kind and the term concerned (none for the two year issues).
struct CalendarProblem {
    CalendarIssue issue = CalendarIssue::yearDatesMissing;
    std::optional<QString> termId;

    static const CalendarProblem yearDatesMissing;
    static const CalendarProblem yearEndsBeforeStart;

    friend bool operator==(const CalendarProblem&, const CalendarProblem&) = default;
    // "CalendarProblem(CalendarIssue.termsOverlap, t2)", with null for no term.
    QString toString() const;
};

size_t qHash(const CalendarProblem& problem, size_t seed = 0) noexcept;

// One term as currently entered.
struct TermWindow {
    QString termId;
    std::optional<QDate> startsOn;
    std::optional<QDate> endsOn;
};

// The rules of a school's academic year and its terms. Dates are calendar dates: compared by day.
namespace AcademicCalendar {

// The problems of a year, in the order they are found; empty when it may be saved. `terms` are in the year's
// term order (they are not reordered by date): each term must have both dates, end after it starts, lie inside
// the year when the year has both dates, and start after the end of the last well-formed term before it.
QList<CalendarProblem> check(
    const QList<TermWindow>& terms, const std::optional<QDate>& yearStart, const std::optional<QDate>& yearEnd);

// Whole calendar days from `from`'s day to `to`'s day, never below 0 (the day itself gives 0).
int daysLeft(const QDateTime& from, const QDateTime& to);

// The same month and day a year later; 29 February gives 28 February.
QDate nextYearDate(const QDate& date);

// The label of the following year: every group of four digits, taken from the left of each run of digits, is
// raised by one ("2024/2025" gives "2025/2026", "9999" gives "10000"); a label without such a group gets
// " (next)" after it.
QString nextYearLabel(const QString& label);

} // namespace AcademicCalendar

} // namespace quillora::domain
