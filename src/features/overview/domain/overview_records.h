#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace quillora::overview {

// The headline figures of a school's list pages, each read by one aggregate query of the local database.

struct AdmissionsOverview {
    qint64 admitted = 0;
    qint64 female = 0;
    qint64 male = 0;
    qint64 pending = 0;
    qint64 total = 0;

    friend bool operator==(const AdmissionsOverview&, const AdmissionsOverview&) = default;
};

struct StudentsOverview {
    qint64 enrolled = 0;
    qint64 female = 0;
    qint64 male = 0;
    qint64 owing = 0;
    qint64 paid = 0; // total minus owing
    qint64 total = 0;
    bool feesKnown = false; // the school has published a fee: without one, paid and owing mean nothing

    friend bool operator==(const StudentsOverview&, const StudentsOverview&) = default;
};

struct StaffOverview {
    qint64 administrative = 0;
    qint64 female = 0;
    qint64 teaching = 0;
    qint64 total = 0;

    friend bool operator==(const StaffOverview&, const StaffOverview&) = default;
};

struct ClassAttendanceRate {
    QString className; // empty when the class has no name (or no longer exists)
    double rate = 0; // 0..1

    friend bool operator==(const ClassAttendanceRate&, const ClassAttendanceRate&) = default;
};

struct AttendanceOverview {
    double absenceRate = 0; // 0..1
    QList<ClassAttendanceRate> byClass; // lowest rate first
    qint64 marked = 0;
    double presentRate = 0; // 0..1

    friend bool operator==(const AttendanceOverview&, const AttendanceOverview&) = default;
};

struct PromotionOverview {
    qint64 failed = 0;
    qint64 promoted = 0;
    qint64 undecided = 0;
    qint64 underDiscipline = 0;

    friend bool operator==(const PromotionOverview&, const PromotionOverview&) = default;
};

// Amounts in the school's currency, in major units.
struct FeesOverview {
    double charged = 0;
    qint64 owingOneYear = 0;
    qint64 owingStudents = 0;
    qint64 owingTwoYearsPlus = 0;
    double paid = 0;
    qint64 paidStudents = 0;
    double remaining = 0;

    friend bool operator==(const FeesOverview&, const FeesOverview&) = default;
};

// One class's register marks as the attendance query groups them.
struct ClassTally {
    QString className; // empty for a class without a name or row
    qint64 marked = 0;
    qint64 present = 0;
};

// The school's rates from its classes' tallies: every record counts, anything but "present" as absence; classes
// with marks get their own rate, lowest first.
AttendanceOverview summariseAttendance(const QList<ClassTally>& classes);

} // namespace quillora::overview
