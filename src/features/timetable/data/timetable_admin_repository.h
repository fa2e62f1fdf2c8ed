#pragma once

#include "features/timetable/domain/timetable_records.h"

#include "quillora_domain/timetable/school_timetable_generator.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace quillora::timetable {

// The stored shape of the week of the whole school or of one level (the level's own values, the school's where
// the level has none); the closing time and the minutes of a period are always the school's.
struct WeekSettings {
    std::optional<int> periodsPerDay;
    std::optional<QString> days;
    std::optional<int> breakPeriod;
    std::optional<QString> closingTime;
    std::optional<int> periodMinutes;
};

// What "Save settings" stores.
struct SettingsWrite {
    int periodsPerDay = 6;
    QString days;
    std::optional<int> breakPeriod;
    QString closingTime; // stored for the whole school only
    std::optional<int> periodMinutes; // stored on the school when above 0
};

// What one generation reads: the demands of the scope's classes and the cells already taken.
struct GenerationInput {
    QList<domain::timetable::ClassSubjectDemand> demands;
    domain::timetable::BusyCells teacherBusy;
    domain::timetable::BusyCells classBusy;
};

// What the timetable administration page reads and writes in the local database (powerSyncDb, which must be
// open). Holds no state; database errors rise to the caller.
class TimetableAdminRepository {
public:
    // The school's levels by their order.
    QCoro::Task<QList<NamedRow>> levels(QString schoolId) const;
    // Every stored availability of the school: person to days.
    QCoro::Task<QHash<QString, QSet<int>>> availability(QString schoolId) const;
    // The settings of the whole school (no level) or of a level; none when the row is missing.
    QCoro::Task<std::optional<WeekSettings>> settings(QString schoolId, std::optional<QString> levelId) const;
    // Stores the settings on the school or the level, then, in one transaction, each listed teacher's days
    // (a teacher without a set keeps no row).
    QCoro::Task<> saveSettings(QString schoolId, std::optional<QString> levelId, SettingsWrite write,
        QStringList teachers, QHash<QString, QSet<int>> availability) const;
    // The ids of the classes of the school or of the level.
    QCoro::Task<QStringList> scopeClasses(QString schoolId, std::optional<QString> levelId) const;
    // The demands of the classes (offerings of existing subjects, coefficient to periods) and the busy cells. A
    // teacher is busy wherever the school already has a lesson of theirs that stays: in any class outside the
    // scope, and inside it unless its lessons are cleared first. A class is busy only in its own kept lessons.
    QCoro::Task<GenerationInput> generationInput(QString schoolId, QStringList classIds, bool clearFirst) const;
    // In one transaction: the scope's lessons deleted when `clearFirst`, then the planned ones inserted.
    QCoro::Task<> writePlan(
        QString schoolId, QStringList classIds, bool clearFirst, QList<domain::timetable::SchoolSlot> slots) const;
};

} // namespace quillora::timetable
