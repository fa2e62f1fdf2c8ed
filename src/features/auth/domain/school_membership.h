#pragma once

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace quillora::auth {

// One school the user belongs to, with the role codes they hold there (each once, in first-seen order).
// Two memberships are equal when their school ids and their role lists (order counts) are; the name and
// the code take no part.
struct SchoolMembership {
    QString schoolId;
    QString name; // empty when the source row has none
    QString schoolCode; // empty when the source row has none
    QStringList roles;

    // One membership per school, in the order the schools first appear in `rows`. Each row is an object
    // {"role": text, "school": {"id", "name", "school_code"}}; a row without a school, a school id or a role
    // is skipped; later rows of a school only add the roles it does not have yet.
    static QList<SchoolMembership> fromAssignmentRows(const QJsonArray& rows);

    friend bool operator==(const SchoolMembership& a, const SchoolMembership& b)
    {
        return a.schoolId == b.schoolId && a.roles == b.roles;
    }
};

size_t qHash(const SchoolMembership& membership, size_t seed = 0) noexcept;

} // namespace quillora::auth
