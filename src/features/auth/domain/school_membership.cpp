/*
 * Folds the flat list of role assignments, one row for each role, into one entry for each school
 * with its roles gathered. Equality and hashing then look only at the school id and the roles.
 */
#include "features/auth/domain/school_membership.h"

#include <QHash>
#include <QJsonObject>

#include <optional>

using namespace Qt::StringLiterals;

namespace quillora::auth {

namespace {

// A member's text, or none when the member is absent or null.
std::optional<QString> textOf(const QJsonObject& object, QLatin1String key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    // A value that is not a string is converted, so an id sent as the number 12 becomes "12".
    return value.isString() ? value.toString() : value.toVariant().toString();
}

} // namespace

QList<SchoolMembership> SchoolMembership::fromAssignmentRows(const QJsonArray& rows)
{
    QList<SchoolMembership> memberships;
    // Holds positions, not pointers, because appending to the list may move its elements.
    QHash<QString, qsizetype> indexOfSchool;
    for (const QJsonValue& entry : rows) {
        const QJsonObject row = entry.toObject();
        const QJsonValue schoolValue = row.value("school"_L1);
        if (!schoolValue.isObject())
            continue;
        const QJsonObject school = schoolValue.toObject();
        const std::optional<QString> schoolId = textOf(school, "id"_L1);
        const std::optional<QString> role = textOf(row, "role"_L1);
        if (!schoolId || !role)
            continue;
        const auto known = indexOfSchool.constFind(*schoolId);
        if (known != indexOfSchool.cend()) {
            // Rows (A, teacher), (B, hod), (A, hod), (A, teacher) give A with [teacher, hod] and B
            // with [hod]; A keeps the name and code of its first row.
            QStringList& roles = memberships[*known].roles;
            if (!roles.contains(*role))
                roles.append(*role);
            continue;
        }
        // Must come before the append: the size at this point is the position the new entry will
        // get.
        indexOfSchool.insert(*schoolId, memberships.size());
        memberships.append(SchoolMembership {
            *schoolId,
            textOf(school, "name"_L1).value_or(QString()),
            textOf(school, "school_code"_L1).value_or(QString()),
            {*role},
        });
    }
    return memberships;
}

size_t qHash(const SchoolMembership& membership, size_t seed) noexcept
{
    // Covers the same fields as operator== and depends on the order of the roles, so equal
    // memberships hash alike.
    return qHashMulti(seed, membership.schoolId, qHashRange(membership.roles.cbegin(), membership.roles.cend()));
}

} // namespace quillora::auth
