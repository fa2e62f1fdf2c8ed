#pragma once

#include "core/state/stream.h"
#include "features/guidance/domain/guidance_records.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace quillora::guidance {

// The school's guidance records in the local database (powerSyncDb, which the providers check is open). Which
// wellbeing notes reach a device is the server's to decide: only its school's counsellors receive them. Holds no
// state; database errors rise to the caller.
class GuidanceRepository {
public:
    // A pupil's notes, newest first (notes not yet back from the server last), whoever wrote them; live.
    [[nodiscard]] state::Stream<QList<WellbeingNote>> watchNotes(QString studentId) const;
    QCoro::Task<> addNote(QString schoolId, QString studentId, std::optional<QString> counselorPersonId,
        QString category, QString note) const;
    // The school's assignments whose counsellor and class are on the device, by counsellor then class; live.
    [[nodiscard]] state::Stream<QList<CounselorAssignment>> watchAssignments(QString schoolId) const;
    // The counsellor follows the class: one row per pair, written only when the pair is missing.
    QCoro::Task<> assign(QString counselorPersonId, QString schoolId, QString subClassId) const;
    QCoro::Task<> unassign(QString assignmentId) const;
    // The pupils now in the classes assigned to the signed-in account's person, by class, last and first name;
    // live, so a pupil moved to another class moves between caseloads.
    [[nodiscard]] state::Stream<QList<CaseStudent>> watchCaseload(QString userId) const;
    // The school's active counsellors by name, once.
    QCoro::Task<QList<GuidanceChoice>> counselors(QString schoolId) const;
    // The school's classes by name, once.
    QCoro::Task<QList<GuidanceChoice>> subClasses(QString schoolId) const;
    // The first person row of the signed-in account, if any.
    QCoro::Task<std::optional<QString>> personIdForAuth(QString userId) const;
};

} // namespace quillora::guidance
