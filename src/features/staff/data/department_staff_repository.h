#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace quillora::local {
class DatabaseHandle;
class ReadyFlag;
} // namespace quillora::local

namespace quillora::staff {

struct HeadedDepartment {
    QString id;
    QString name; // empty when the department has none
    friend bool operator==(const HeadedDepartment&, const HeadedDepartment&) = default;
};

// The departments a person heads, from the local database.
class DepartmentStaffRepository {
public:
    DepartmentStaffRepository(const local::DatabaseHandle& database, const local::ReadyFlag& ready);
    // The device's local database.
    DepartmentStaffRepository();

    // The school's departments whose head is the person, by name; none without a person or while the database is
    // not open.
    QCoro::Task<QList<HeadedDepartment>> headedBy(std::optional<QString> personId, QString schoolId) const;

private:
    const local::DatabaseHandle& m_database;
    const local::ReadyFlag& m_ready;
};

} // namespace quillora::staff
