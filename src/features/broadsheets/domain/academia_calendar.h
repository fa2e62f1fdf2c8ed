#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quillora::broadsheets {

struct CalendarSequence {
    QString id;
    QString name;

    friend bool operator==(const CalendarSequence&, const CalendarSequence&) = default;
};

struct CalendarTerm {
    QString id;
    QString name;
    QList<CalendarSequence> sequences; // by sort order

    friend bool operator==(const CalendarTerm&, const CalendarTerm&) = default;
};

struct CalendarYear {
    QString id;
    QString label;
    QList<CalendarTerm> terms; // by term number

    friend bool operator==(const CalendarYear&, const CalendarYear&) = default;
};

// The school years to choose a results period from, newest first, and the period proposed as current.
struct AcademiaCalendar {
    QList<CalendarYear> years;
    std::optional<QString> yearId;
    std::optional<QString> termId;
    std::optional<QString> sequenceId;

    friend bool operator==(const AcademiaCalendar&, const AcademiaCalendar&) = default;
};

} // namespace quillora::broadsheets
