#pragma once

#include "core/state/stream.h"

#include <QHash>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace quillora::reportcards {

// A class or a sequence offered by a picker: its id and its name ("" when NULL).
struct NamedOption {
    QString id;
    QString name;

    friend bool operator==(const NamedOption&, const NamedOption&) = default;
};

// A class the class cards viewer moves to: its level ("" for NULL texts).
struct ViewerClass {
    QString id;
    QString levelId;
    QString levelName;
    QString name;

    friend bool operator==(const ViewerClass&, const ViewerClass&) = default;
};

// A pupil's own record: whose card it is, and the class it is in (none when the pupil has no class).
struct OwnRecord {
    QString studentId;
    std::optional<QString> subClassId;
};

// What the report cards page offers to choose from, from the local database. While the database is not open the
// lists are empty and nothing is read; database errors rise to the caller.
class ReportClassOptions {
public:
    // The school's classes by name, again after every change of the table.
    state::Stream<QList<NamedOption>> watchClasses(QString schoolId) const;
    // The term's sequences in their order.
    QCoro::Task<QList<NamedOption>> termSequences(QString termId) const;
    // The school's classes by level order, then name (read once).
    QCoro::Task<QList<ViewerClass>> viewerClasses(QString schoolId) const;
    // The student codes of a class's pupils, by pupil id ("" for a pupil without one).
    QCoro::Task<QHash<QString, QString>> studentCodes(QString classId) const;
    // The pupil record of the signed-in user (its `auth_user_id`) in the school.
    QCoro::Task<std::optional<OwnRecord>> ownRecord(QString schoolId, QString authUserId) const;
};

} // namespace quillora::reportcards
