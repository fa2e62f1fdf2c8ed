#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace quillora::reportcards {

// One subject row of a subject group, as stored: `isCompulsory` 1 or none puts it in the core, anything else
// among the electives.
struct SubjectGroupMember {
    QString subjectId;
    std::optional<qint64> isCompulsory;
};

// The rules of one subject group of a level that allows subject choice: core subjects every pupil of the group
// takes, electives a pupil takes only when chosen, and at most `maxElectives` of them when set.
struct SubjectGroup {
    QSet<QString> core;
    QSet<QString> electives;
    std::optional<int> maxElectives;

    // The group of a `subject_group` row's maximum and its `subject_group_subject` rows.
    static SubjectGroup fromRows(std::optional<int> maxElectives, const QList<SubjectGroupMember>& members);

    friend bool operator==(const SubjectGroup&, const SubjectGroup&) = default;
};

// A pupil's chosen elective, for the whole year (no term) or for one term.
struct SubjectSelection {
    QString studentId;
    QString subjectId;
    std::optional<QString> termId;

    friend bool operator==(const SubjectSelection&, const SubjectSelection&) = default;
};

// A pupil and the subject group of the pupil's record.
struct GroupMembership {
    std::optional<QString> groupId;
    QString id;
};

// What is wrong with a choice of electives, in this order.
enum class ChoiceProblem {
    notAnElective, // a chosen subject is not an elective of the group (core subjects included)
    tooMany, // more electives than the group allows
};

// Who takes which subject, and whether a choice of electives is valid.
namespace SubjectRoll {

// Whether a pupil takes `subjectId` in `termId`: every subject without a (known) group, the group's core, and its
// electives the pupil chose for the year or that term; nothing outside the group's sets.
bool takes(const QHash<QString, SubjectGroup>& groups, const QList<SubjectSelection>& selections,
    const std::optional<QString>& groupId, const QString& subjectId, const QString& termId);

// The ids of the pupils, of `pupils`, who take `subjectId` in `termId`; `selections` are those of every pupil.
QSet<QString> takers(const QHash<QString, SubjectGroup>& groups, const QList<SubjectSelection>& selections,
    const QList<GroupMembership>& pupils, const QString& subjectId, const QString& termId);

// The first problem of choosing `chosen` in `group`; none for a valid choice (an empty one included).
std::optional<ChoiceProblem> check(const QSet<QString>& chosen, const SubjectGroup& group);

} // namespace SubjectRoll

} // namespace quillora::reportcards
