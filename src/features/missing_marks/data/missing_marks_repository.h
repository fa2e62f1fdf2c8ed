#pragma once

#include "features/missing_marks/domain/missing_marks_row.h"

#include <QList>
#include <QMetaObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace quillora::missing_marks {

// The marks still missing in the local database (powerSyncDb, which must be open), read on demand. Holds no state;
// database errors rise to the caller.
class MissingMarksRepository {
public:
    // The school's current term, none when no term is current.
    QCoro::Task<std::optional<QString>> currentTerm(QString schoolId) const;

    // For every sequence of the term, the school's class subjects whose takers are not all marked, with their
    // entry state at the moment of the call, in the order of sortMissingMarks. With `teacherPersonId` only the
    // class subjects whose marks that person enters: those of the classes they are class master of, and the
    // offerings they teach (qualified for the subject and assigned to nobody else).
    QCoro::Task<QList<MissingMarksRow>> forTerm(
        QString schoolId, QString termId, std::optional<QString> teacherPersonId = std::nullopt) const;

    // Calls `changed` after every committed change of a table the list is read from, until the connection is
    // dropped; nothing (an empty connection) while no local database is open.
    static QMetaObject::Connection onChange(std::function<void()> changed);
};

} // namespace quillora::missing_marks
