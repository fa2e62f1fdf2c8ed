/*
 * Looks up in the local database which departments of a school a person heads, sorted by name. The
 * database and its ready flag come from the caller or, by default, from the app-wide ones.
 */
#include "features/staff/data/department_staff_repository.h"

#include "data/local/power_sync_db.h"

using namespace Qt::StringLiterals;

namespace quillora::staff {

DepartmentStaffRepository::DepartmentStaffRepository(
    const local::DatabaseHandle& database, const local::ReadyFlag& ready)
    : m_database(database)
    , m_ready(ready)
{
}

DepartmentStaffRepository::DepartmentStaffRepository()
    : DepartmentStaffRepository(local::powerSyncDb, local::powerSyncReady)
{
}

QCoro::Task<QList<HeadedDepartment>> DepartmentStaffRepository::headedBy(
    std::optional<QString> personId, QString schoolId) const
{
    // A missing person or an unready database gives an empty list, not an error. The check must
    // precede the dereferences below.
    if (!personId || !m_ready || !m_database.isAssigned())
        co_return {};
    auto reading = m_database->getAll(
        u"SELECT id, name FROM department WHERE school_id = ? AND hod_person_id = ? ORDER BY name"_s,
        {schoolId, *personId});
    const local::ResultSet rows = co_await reading;
    QList<HeadedDepartment> departments;
    for (const local::Row& row : rows)
        departments.append({row[u"id"].toString(), row[u"name"].toString()});
    co_return departments;
}

} // namespace quillora::staff
