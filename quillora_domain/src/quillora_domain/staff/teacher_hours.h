#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The lesson periods a teacher's registers evidence, and the hours they make.
namespace quillora::domain::staff {

// One lesson register row as the hours count it.
struct RegisterMark {
    QString teacherId;
    QString onDate; // year-month-day
    int period = 0;
    bool isExtra = false;
};

// One teacher's registers: each period of a day counts once, however many registers were taken in it (two
// classes taught together), and it is extra when any of them is.
struct RegisterTally {
    int periods = 0;
    int extraPeriods = 0;
    std::optional<QString> lastTaken; // the latest date
    friend bool operator==(const RegisterTally&, const RegisterTally&) = default;
};

// The tally of every teacher met in `marks`.
QHash<QString, RegisterTally> tallyRegisters(const QList<RegisterMark>& marks);

// One teacher's row of a department's teachers.
struct TeacherHours {
    QString name;
    int periods = 0;
    int extraPeriods = 0;
    int minutesPerPeriod = 45;
    QString subjects; // joined by ","
    QString classes; // joined by ","
    std::optional<QString> lastRegister;
    std::optional<QString> email;
    std::optional<QString> phone;

    // periods × minutes per period / 60, not rounded.
    double hours() const { return periods * minutesPerPeriod / 60.0; }
    friend bool operator==(const TeacherHours&, const TeacherHours&) = default;
};

// The exact minutes of all rows, divided by 60 once.
double totalHours(const QList<TeacherHours>& rows);
// A school's period length: the stored minutes when above 0, else 45.
int periodMinutesOr45(std::optional<qint64> stored);

} // namespace quillora::domain::staff
