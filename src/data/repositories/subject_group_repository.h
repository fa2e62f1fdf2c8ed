#pragma once

#include "core/state/async_value.h"
#include "core/state/provider.h"
#include "core/state/stream.h"
#include "data/local/row.h"
#include "quillora_domain/academics/subject_group.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace quillora::repositories {

// One subject group as its editor reads it. Id lists keep the order their members were first met, each once.
struct SubjectGroupRow {
    QString id;
    QString name; // "" when NULL
    QStringList compulsorySubjectIds; // is_compulsory 1 or NULL
    QStringList electiveSubjectIds;
    QStringList levelIds;
    std::optional<int> maxElectives;
};

// A group offered to one level, with its elective rule.
struct NamedSubjectGroup {
    domain::academics::SubjectGroup group;
    QString id;
    QString name;
};

// The subject groups of a school (`subject_group`, `subject_group_subject`, `subject_group_level`) in the local
// database (powerSyncDb, which must be open). Holds no state. Database errors rise to the caller.
class SubjectGroupRepository {
public:
    // The school's groups by name.
    QCoro::Task<QList<SubjectGroupRow>> groups(QString schoolId) const;
    // The same, again after every change of the three tables.
    [[nodiscard]] state::Stream<QList<SubjectGroupRow>> watchGroups(QString schoolId) const;
    // The groups of the school linked to the level, by name.
    QCoro::Task<QList<NamedSubjectGroup>> namedGroupsFor(QString schoolId, QString levelId) const;

    // A new group of the trimmed name, without subjects or levels; answers its id.
    QCoro::Task<QString> addGroup(QString name, QString schoolId) const;
    QCoro::Task<> renameGroup(QString groupId, QString name) const;
    // Makes the group's levels, subjects and maximum of electives those given, in one transaction, touching only
    // the rows that differ. A subject in both sets ends compulsory.
    QCoro::Task<> setGroupSubjects(QString schoolId, QString groupId, QStringList compulsorySubjectIds,
        QStringList electiveSubjectIds, QStringList levelIds, std::optional<int> maxElectives) const;
    // Removes the group with its subjects and levels, and clears it from the pupils who had chosen it, in one
    // transaction.
    QCoro::Task<> deleteGroup(QString groupId) const;

    // The rows of the group query and of the level query as groups.
    static QList<SubjectGroupRow> group(const local::ResultSet& groupRows, const local::ResultSet& levelRows);
};

// The school's groups, live (by school id; disposed when nobody watches); an empty list while the local
// database is not open.
extern const state::Family<state::AsyncValue<QList<SubjectGroupRow>>, QString> subjectGroupsProvider;

} // namespace quillora::repositories
