#pragma once

#include "core/errors/delete_blocker.h"

#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace quillora::local {

class Database;

// Whether a subject, a student, a level or some classes still have history in the local database, which
// forbids deleting them for good; each check names the first reason found, or none. Database errors reach
// the caller. Without a database of its own the guard reads powerSyncDb.
class DeletionGuard {
public:
    constexpr DeletionGuard() = default;
    explicit constexpr DeletionGuard(Database& database)
        : m_database(&database)
    {
    }

    // hasMarks when marks exist for an offering of the subject.
    QCoro::Task<std::optional<errors::DeleteBlocker>> subject(QString subjectId) const;
    // hasMarks when assessments count in the sequence (marks entered, or about to be).
    QCoro::Task<std::optional<errors::DeleteBlocker>> sequence(QString sequenceId) const;
    // studentHasRecords when the student has marks, report cards, payments or attendance.
    QCoro::Task<std::optional<errors::DeleteBlocker>> student(QString studentId) const;
    // The level's classes, checked as subClasses.
    QCoro::Task<std::optional<errors::DeleteBlocker>> level(QString levelId) const;
    // hasPupils (enrolled pupils), else hasMarks, else hasLessonRegisters; none for no classes.
    QCoro::Task<std::optional<errors::DeleteBlocker>> subClasses(QStringList subClassIds) const;

private:
    Database& database() const;
    QCoro::Task<bool> any(QString sql, QVariantList params) const;
    QCoro::Task<bool> marksUnder(QString condition, QVariantList params) const;

    Database* m_database = nullptr;
};

// The guard of the device's database.
inline constexpr DeletionGuard deletionGuard;

} // namespace quillora::local
