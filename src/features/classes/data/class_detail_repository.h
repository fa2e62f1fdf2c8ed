#pragma once

#include "core/state/stream.h"
#include "features/classes/domain/class_detail.h"

#include <QCoro/QCoroTask>

#include <QStringList>

#include <optional>

namespace quillora::classes {

// What the class pages read and write besides the structure itself, in the local database (powerSyncDb, which
// must be open): the printed class lines, a class's pupils, master, offerings and lessons, and the staff who may
// be named. Writes are queued for upload; database errors rise to the caller. Holds no state.
class ClassDetailRepository {
public:
    // The classes with their level, master and enrolled pupils, by level order and then class name.
    QCoro::Task<QList<ClassLine>> classLines(QStringList subClassIds) const;

    // The class's pupils whatever their status, by last and first name, with the subjects each takes.
    [[nodiscard]] state::Stream<QList<ClassStudent>> watchStudents(QString subClassId) const;
    // The class with its master and its level's subject-choice flag; none when the class or its level is gone.
    [[nodiscard]] state::Stream<std::optional<ClassMeta>> watchMeta(QString subClassId) const;
    // The subjects offered in the class with their teachers, by subject name.
    [[nodiscard]] state::Stream<QList<ClassOffering>> watchOfferings(QString subClassId) const;

    // Everyone with an active role in the school: holders of the subject first, then by name.
    QCoro::Task<QList<StaffCandidate>> loadStaff(QString schoolId, std::optional<QString> subjectId) const;
    // The school's subjects by name; with a class, only those it does not offer yet.
    QCoro::Task<QList<NamedSubject>> schoolSubjects(QString schoolId, std::optional<QString> notInClass) const;
    // The distinct subjects the class offers, by name.
    QCoro::Task<QList<NamedSubject>> classSubjects(QString subClassId) const;
    // The class's level id, "" when none.
    QCoro::Task<QString> levelOf(QString subClassId) const;

    QCoro::Task<> setClassMaster(QString subClassId, QString personId) const;
    QCoro::Task<> assignTeacher(QString offeringId, QString personId) const;
    // A new offering of the subject in the class, without teacher or term.
    QCoro::Task<> addOffering(QString schoolId, QString subjectId, QString subClassId) const;
};

} // namespace quillora::classes
