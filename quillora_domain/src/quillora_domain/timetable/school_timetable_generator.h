#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <atomic>
#include <optional>
#include <set>

// Places the weekly lessons of many classes in one pass: no class and no teacher twice in a cell, the break
// period free, teachers only on their available days. Each cell is weighed, in this order, by the lessons of the
// subject the class already has that day (a subject spreads over the class's week: a third lesson of it on one day
// only when every other day already holds as many), by whether the teacher already works that day (a teacher's
// lessons gather onto few days), then by the class's load of the day. Periods that find no cell are counted,
// never forced.
namespace quillora::domain::timetable {

inline constexpr int kMinPeriodsPerDay = 1;
inline constexpr int kMaxPeriodsPerDay = 12;

// One class's need for one subject.
struct ClassSubjectDemand {
    QString classId;
    QString subjectId;
    std::optional<QString> teacherPersonId;
    int periodsPerWeek = 0;
};

// A cell taken by a class (id is a class id) or a teacher (id is a teacher person id).
struct BusyCell {
    QString id;
    int day = 0;
    int period = 0;

    friend bool operator<(const BusyCell& a, const BusyCell& b);
    friend bool operator==(const BusyCell& a, const BusyCell& b) = default;
};
using BusyCells = std::set<BusyCell>;

// Teacher person id to the days that teacher may be placed on; no entry or an empty set: every day.
using TeacherDays = QHash<QString, QSet<int>>;

struct SchoolSlot {
    QString classId;
    QString subjectId;
    std::optional<QString> teacherPersonId;
    int day = 0;
    int period = 0;

    friend bool operator==(const SchoolSlot& a, const SchoolSlot& b) = default;
    // "Slot(<class> <subject> t=<teacher or null> d<day> p<period>)", for diagnostics.
    QString toString() const;
};

struct SchoolTimetablePlan {
    QList<SchoolSlot> slots; // by class id, day, period
    QMap<QString, int> unplaced; // "<class id>|<subject id>" to the periods that found no cell
    bool cancelled = false; // stopped on request before every demand was tried: keep none of it
    int unplacedTotal() const;
};

// Shared with a run on another thread: how many demands it has gone through, and a request to stop.
struct GenerationControl {
    std::atomic<int> demandsDone {0};
    std::atomic<bool> cancelled {false};
};

class SchoolTimetableGenerator {
public:
    // Periods per day, the break included, is held to 1..12 whatever was typed or synced.
    SchoolTimetableGenerator(QList<int> days, int periodsPerDay, std::optional<int> breakPeriod);

    SchoolTimetablePlan generate(const QList<ClassSubjectDemand>& demands, const BusyCells& teacherBusy,
        const BusyCells& classBusy, const TeacherDays& teacherDays, GenerationControl* control = nullptr) const;

    const QList<int>& days() const { return days_; }
    int periodsPerDay() const { return periodsPerDay_; }
    // The periods that may receive lessons: 1..periods per day without the break period.
    QList<int> teachingPeriods() const;

private:
    QList<int> days_;
    int periodsPerDay_;
    std::optional<int> breakPeriod_;
};

} // namespace quillora::domain::timetable
