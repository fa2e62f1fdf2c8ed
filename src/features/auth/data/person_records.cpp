/*
 * Reads the user's person rows from the local database, once or as live streams. The live
 * functions wrap a watched query in liveStream and map each result set to a single value, so
 * listeners never handle rows themselves. Parameters are bound by position and must follow the
 * order of the placeholders in their query.
 */
#include "features/auth/data/person_records.h"

#include "core/state/signal_stream.h"
#include "data/local/power_sync_db.h"

using namespace Qt::StringLiterals;

namespace quillora::auth {

namespace {

const QString kPersonIdQuery = u"SELECT id FROM person WHERE auth_user_id = ?"_s;

// The user's person rows, the one of a member of the school first.
const QString kPersonNameQuery = u"SELECT p.full_name FROM person p WHERE p.auth_user_id = ?"
                                 " ORDER BY EXISTS (SELECT 1 FROM role_assignment ra"
                                 " WHERE ra.person_id = p.id AND ra.school_id = ?) DESC, p.id LIMIT 1"_s;

// Active proprietors of a school held by somebody other than the user.
const QString kOtherProprietorsQuery = u"SELECT COUNT(*) AS n FROM role_assignment ra"
                                       " JOIN person p ON p.id = ra.person_id"
                                       " WHERE ra.school_id = ? AND ra.role = 'proprietor' AND ra.is_active = 1"
                                       " AND (p.auth_user_id IS NULL OR p.auth_user_id <> ?)"_s;

// A missing row, a NULL name and a name of only white space all end as none, and a name with
// blanks around it comes back trimmed.
std::optional<QString> ownName(const local::ResultSet& rows)
{
    const QString name = rows.isEmpty() ? QString() : rows.front()[u"full_name"].toString().trimmed();
    return name.isEmpty() ? std::nullopt : std::optional(name);
}

// COUNT(*) yields a row even when nothing matches, so the number decides and not the presence of a
// row; the empty check only guards front().
bool anyProprietor(const local::ResultSet& rows)
{
    return !rows.isEmpty() && rows.front()[u"n"].toLongLong() > 0;
}

} // namespace

QCoro::Task<std::optional<QString>> personIdOf(QString userId)
{
    const std::optional<local::Row> row
        = co_await local::powerSyncDb->getOptional(kPersonIdQuery, local::makeParams(userId));
    if (!row)
        co_return std::nullopt;
    co_return (*row)[u"id"].toString();
}

state::Stream<std::optional<QString>> watchPersonId(QString userId)
{
    return state::liveStream(local::powerSyncDb->watch(kPersonIdQuery, {std::move(userId)}))
        .map([](const local::ResultSet& rows) -> std::optional<QString> {
            if (rows.isEmpty())
                return std::nullopt;
            return rows.first()[u"id"].toString();
        });
}

// EXISTS gives 1 for a person row with a role in the school and 0 otherwise, and the descending
// order puts the 1 first. If no row has such a role, the lowest person id supplies the name.
state::Stream<std::optional<QString>> watchOwnName(QString userId, QString schoolId)
{
    return state::liveStream(local::powerSyncDb->watch(kPersonNameQuery, {std::move(userId), std::move(schoolId)}))
        .map(ownName);
}

// The school id is bound first here, the reverse of watchOwnName. The query tests for a NULL
// auth_user_id separately because in SQL NULL <> ? is not true, which would drop proprietors
// without an account.
state::Stream<bool> watchOtherProprietor(QString schoolId, QString userId)
{
    return state::liveStream(
        local::powerSyncDb->watch(kOtherProprietorsQuery, {std::move(schoolId), std::move(userId)}))
        .map(anyProprietor);
}

} // namespace quillora::auth
