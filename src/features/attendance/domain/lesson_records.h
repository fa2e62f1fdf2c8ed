#pragma once

#include <QString>

#include <optional>

namespace quillora::attendance {

// The values of the lesson register. A lesson pupil's full name is the first name, one blank and the last name,
// and empty when either is missing.

// A lesson the signed-in person may register: a class and subject, with the offering's teacher and the period of
// the day (0 for a taught class that carries no period).
struct ClassPeriod {
    QString subClassId;
    QString subClassName; // "" when the class has no name
    std::optional<QString> subjectId;
    QString subjectName; // "" when the subject has no name
    std::optional<QString> teacherPersonId;
    int period = 0;
    friend bool operator==(const ClassPeriod&, const ClassPeriod&) = default;
};

// One pupil of a lesson roll with the status already recorded for that date and period (none: no row).
struct ClassAttendee {
    QString id;
    QString fullName;
    std::optional<QString> status;
    friend bool operator==(const ClassAttendee&, const ClassAttendee&) = default;
};

// One pupil's lesson rows over a date range and how many of them are absences.
struct StudentClassStat {
    QString fullName;
    int periods = 0;
    int absent = 0;

    int present() const { return periods > absent ? periods - absent : 0; }
    std::optional<double> rate() const
    {
        return periods == 0 ? std::nullopt : std::optional(double(present()) / periods);
    }
    friend bool operator==(const StudentClassStat&, const StudentClassStat&) = default;
};

// One class's lesson registers of a day: the distinct periods registered and the rows present and absent.
struct ClassDayStat {
    QString subClassId;
    QString name; // "" when the class has no name
    int periods = 0;
    int present = 0;
    int absent = 0;
    friend bool operator==(const ClassDayStat&, const ClassDayStat&) = default;
};

} // namespace quillora::attendance
