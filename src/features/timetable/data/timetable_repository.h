#pragma once

#include "features/timetable/domain/timetable_records.h"

#include "quillora_domain/timetable/timetable_conflicts.h"
#include "quillora_domain/timetable/timetable_generator.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace quillora::timetable {

// What the timetable page reads and writes, in the local database (powerSyncDb, which must be open). One-off
// reads: the page reloads after its own writes. Holds no state; database errors rise to the caller.
class TimetableRepository {
public:
    // Every class of the school, by name.
    QCoro::Task<QList<NamedRow>> allClasses(QString schoolId) const;
    // Every person with an active teaching role (teacher, class master, head of department, vice-principal) in
    // the school, once each, by full name.
    QCoro::Task<QList<NamedRow>> allTeachers(QString schoolId) const;
    // The class's periods per day, break period and teaching days: its level's where set, else its school's.
    QCoro::Task<WeekShape> classShape(QString classId) const;
    // The class's lessons with subject and teacher names, by day and period.
    QCoro::Task<QList<SlotRow>> classSlots(QString classId) const;
    // The teacher's lessons in every school of the device, with subject and class names, by day and period.
    QCoro::Task<QList<SlotRow>> teacherSlots(QString teacherId) const;
    // The school's subjects by name, with their coefficients.
    QCoro::Task<QList<SubjectRow>> schoolSubjects(QString schoolId) const;
    // Every lesson of the school whose class exists, as the clash detection reads it.
    QCoro::Task<QList<domain::timetable::ConflictSlot>> conflictSlots(QString schoolId) const;
    // The cells of the class that hold a lesson.
    QCoro::Task<domain::timetable::OccupiedCells> occupiedCells(QString classId) const;

    // One new lesson of the class (the room stored trimmed, "" when blank).
    QCoro::Task<> insertLesson(QString schoolId, QString classId, LessonDraft lesson) const;
    // The lesson's subject, teacher and room; its day, period and class stay.
    QCoro::Task<> updateLesson(QString slotId, LessonDraft lesson) const;
    QCoro::Task<> deleteLesson(QString slotId) const;
    // The auto-filled lessons of the class, in one transaction: all of them or none.
    QCoro::Task<> insertAutoFill(
        QString schoolId, QString classId, QList<domain::timetable::GeneratedSlot> slots) const;
};

} // namespace quillora::timetable
