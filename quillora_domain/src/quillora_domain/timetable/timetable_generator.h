#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <set>
#include <utility>

// Fills the free cells of one class's week (Monday to Friday, periods 1 to 6) with lessons of a list of
// subjects, spreading each subject over the days and evening out the days. Sees only the cells already taken.
namespace quillora::domain::timetable {

struct SubjectDemand {
    QString subjectId;
    int periodsPerWeek = 0;
};

// (day, period) cells of the class that already hold a lesson.
using OccupiedCells = std::set<std::pair<int, int>>;

struct GeneratedSlot {
    QString subjectId;
    int day = 0;
    int period = 0;

    friend bool operator==(const GeneratedSlot& a, const GeneratedSlot& b) = default;
    // "GeneratedSlot(<subject>, d<day> p<period>)", for diagnostics.
    QString toString() const;
};
size_t qHash(const GeneratedSlot& slot, size_t seed = 0);

struct TimetablePlan {
    QList<GeneratedSlot> slots; // by day, then period
};

class TimetableGenerator {
public:
    static constexpr int kDays = 5;
    static constexpr int kPeriods = 6;

    TimetablePlan generate(const QList<SubjectDemand>& demands, const OccupiedCells& occupied) const;
};

} // namespace quillora::domain::timetable
