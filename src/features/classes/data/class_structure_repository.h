#pragma once

#include "core/state/stream.h"
#include "features/classes/domain/class_detail.h"
#include "features/classes/domain/level_view.h"

#include <QCoro/QCoroTask>

namespace quillora::local {
class DatabaseHandle;
class ReadyFlag;
} // namespace quillora::local

namespace quillora::classes {

// The school's levels and classes in the local database. Writes are queued for upload like every local
// write; a write of several statements runs in one transaction and uploads as one. Nothing here checks roles
// or what a delete would lose: the screens do.
class ClassStructureRepository {
public:
    ClassStructureRepository(const local::DatabaseHandle& database, const local::ReadyFlag& ready);
    // The device's local database (powerSyncDb).
    ClassStructureRepository();

    // Whether the local database is open; the live views are empty until it is.
    bool isReady() const;

    // A level after the school's highest (the first gets 1): its name trimmed, the flags as 1 or 0.
    QCoro::Task<> addLevel(QString schoolId, QString name, bool isExamClass, bool allowsSubjectChoice) const;
    // The level's name (trimmed) and flags; its order stays.
    QCoro::Task<> updateLevel(QString levelId, QString name, bool isExamClass, bool allowsSubjectChoice) const;
    // The level and its classes with their subject offerings and timetable lessons, together.
    QCoro::Task<> deleteLevel(QString levelId) const;
    QCoro::Task<> addSubClass(QString levelId, QString name, QString schoolId) const;
    QCoro::Task<> renameSubClass(QString subClassId, QString name) const;
    // The class with its subject offerings and timetable lessons, together.
    QCoro::Task<> deleteSubClass(QString subClassId) const;

    // Whether some subject group has the subject as an elective (NULL counts as compulsory).
    QCoro::Task<bool> isGroupElective(QString subjectId) const;
    // The pupil's group and the group electives they chose for the whole year (selections without a term).
    QCoro::Task<StudentChoice> studentChoice(QString studentId) const;
    // Makes the pupil's group and year-long electives those given, in one transaction: a year-long selection of
    // a group elective that is no longer chosen goes, the newly chosen are added, every other row stays.
    QCoro::Task<> setStudentChoice(
        QSet<QString> electives, std::optional<QString> groupId, QString schoolId, QString studentId) const;

    // Every level of the school with its classes, by order (then name), now and after every change.
    state::Stream<QList<LevelView>> watchStructure(QString schoolId) const;
    // The classes `personId` masters, teaches or oversees as head of a department, with their levels; a
    // level without such a class is left out.
    state::Stream<QList<LevelView>> watchStructureForTeacher(QString schoolId, QString personId) const;

private:
    const local::DatabaseHandle& m_database;
    const local::ReadyFlag& m_ready;
};

// The statements of the two live views (the teacher's takes the school, then the person four times).
extern const QString kStructureQuery;
extern const QString kTeacherStructureQuery;

} // namespace quillora::classes
