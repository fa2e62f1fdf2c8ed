#pragma once

#include <QString>

#include <optional>

namespace quillora::attendance {

// A full name is the first name, one blank and the last name (a missing one empty), trimmed.

// One pupil of a class on a day, with that day's status (none: not marked).
struct DayAttendance {
    QString studentId;
    QString fullName;
    std::optional<QString> status;
    friend bool operator==(const DayAttendance&, const DayAttendance&) = default;
};

// One pupil's counts over every register row they have.
struct AttendanceSummary {
    QString fullName;
    int present = 0;
    int absent = 0;
    int late = 0;
    int excused = 0;
    int total = 0;
    friend bool operator==(const AttendanceSummary&, const AttendanceSummary&) = default;
};

// One class on a day: its roll, how many of them are marked, absent and late.
struct ClassDaySummary {
    QString name;
    int roll = 0;
    int marked = 0;
    int absent = 0;
    int late = 0;
    friend bool operator==(const ClassDaySummary&, const ClassDaySummary&) = default;
};

// A class to choose.
struct ClassOption {
    QString id;
    QString name;
    friend bool operator==(const ClassOption&, const ClassOption&) = default;
};

} // namespace quillora::attendance
