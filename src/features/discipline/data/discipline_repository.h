#pragma once

#include "core/state/stream.h"
#include "features/discipline/domain/disciplinary_action.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace quillora::discipline {

// The school's disciplinary cases in the local database (powerSyncDb, which the providers check is open). Every
// write goes to the local database and reaches the backend through the upload queue, where the server holds it
// to the case workflow. Holds no state; database errors rise to the caller.
class DisciplineRepository {
public:
    // Every case of the school whose pupil is on the device: newest incident first, then newest written first
    // (cases not yet back from the server last within their date); live.
    [[nodiscard]] state::Stream<QList<DisciplinaryAction>> watchActions(QString schoolId) const;

    struct Report {
        QString schoolId;
        QString studentId;
        std::optional<QString> subClassId;
        QString category;
        QString description;
        QString severity;
        std::optional<QString> reportedBy;
        QString occurredOn; // "YYYY-MM-DD"
    };
    // A new open case.
    QCoro::Task<> report(Report report) const;
    // Closes the case with a sanction, stamped with the device's local time.
    QCoro::Task<> sanction(QString actionId, QString text, std::optional<QString> sanctionedBy) const;
    // Closes the case as dismissed.
    QCoro::Task<> setStatus(QString actionId) const;
    // Up to 30 pupils of the school whose first name, last name or code holds the query (trimmed, any letter
    // case), by last name then first name.
    QCoro::Task<QList<StudentPick>> searchStudents(QString schoolId, QString query) const;
    // The first person row of the signed-in account, if any.
    QCoro::Task<std::optional<QString>> personIdForAuth(QString userId) const;
};

} // namespace quillora::discipline
