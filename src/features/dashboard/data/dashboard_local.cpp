/*
 * Turns two SQL queries on the local database into live streams of dashboard values. Each time a
 * query delivers a result set, a mapping step converts it into plain counts or child records,
 * filling in defaults for missing values, so consumers do not handle database rows.
 */
#include "features/dashboard/data/dashboard_local.h"

#include "core/state/signal_stream.h"
#include "data/local/power_sync_db.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace quillora::dashboard {

namespace {

// The numbered parameter ?1 is used four times but bound once. DISTINCT makes a person with two
// active roles count as one member of staff.
const QString kCountsSql = u"SELECT (SELECT COUNT(*) FROM student WHERE school_id = ?1) AS students, "
                           "(SELECT COUNT(DISTINCT person_id) FROM role_assignment WHERE school_id = ?1 "
                           "AND is_active = 1) AS staff, "
                           "(SELECT COUNT(*) FROM sub_class WHERE school_id = ?1) AS classes, "
                           "(SELECT COUNT(*) FROM subject WHERE school_id = ?1) AS subjects"_s;

// A child's balance: what its live charges ask for (amount less waiver) less what payments settled of them.
const QString kChildrenSql
    = u"SELECT s.id, s.first_name, s.last_name, s.status, c.name AS class_name, "
      "COALESCE((SELECT SUM(COALESCE(f.amount, 0) - COALESCE(f.waived_amount, 0)) FROM student_fee_charge f "
      "WHERE f.student_id = s.id AND f.voided_at IS NULL), 0) "
      "- COALESCE((SELECT SUM(a.amount) FROM payment_allocation a JOIN student_fee_charge f ON f.id = a.charge_id "
      "WHERE f.student_id = s.id AND f.voided_at IS NULL), 0) AS balance "
      "FROM student s JOIN guardian_link g ON g.student_id = s.id "
      "JOIN person p ON p.id = g.guardian_person_id "
      "LEFT JOIN sub_class c ON c.id = s.current_sub_class_id "
      "WHERE p.auth_user_id = ?1 GROUP BY s.id ORDER BY s.last_name, s.first_name"_s;

// Null counts as 0. A number held as a double is cut towards zero, so 12.9 gives 12, where
// QVariant's own conversion would round to 13.
int countOf(const local::Row& row, QStringView column)
{
    const QVariant value = row[column];
    if (value.isNull())
        return 0;
    return value.typeId() == QMetaType::Double ? int(std::trunc(value.toDouble())) : value.toInt();
}

ChildView childOf(const local::Row& row)
{
    // Trimming removes the joining space when one of the names is missing.
    const QString name = (row[u"first_name"].toString() + u' ' + row[u"last_name"].toString()).trimmed();
    const QVariant className = row[u"class_name"];
    const QString status = row[u"status"].toString();
    // Just a null class name becomes "Unassigned"; an empty stored name is kept. Charges of 500
    // with 100 waived and 150 paid arrive as a balance of 250, and an overpaid child keeps a
    // negative one.
    return {row[u"id"].toString(), name, className.isNull() ? u"Unassigned"_s : className.toString(),
        status.isEmpty() ? u"enrolled"_s : status, row[u"balance"].toDouble()};
}

} // namespace

state::Stream<SchoolCounts> DashboardLocal::watchSchoolCounts(QString schoolId) const
{
    return state::liveStream(local::powerSyncDb->watch(kCountsSql, {schoolId})).map([](const local::ResultSet& rows) {
        const local::Row row = rows.isEmpty() ? local::Row() : rows.first();
        SchoolCounts counts;
        // These names must match the column aliases in kCountsSql and the keys that countTiles()
        // looks up. With no row, the loop still fills all four.
        for (const QString& column : {u"students"_s, u"staff"_s, u"classes"_s, u"subjects"_s})
            counts.insert(column, countOf(row, column));
        return counts;
    });
}

// Grouping by pupil in the query lists a child once even if it is linked to the guardian twice.
// The query's order is kept.
state::Stream<QList<ChildView>> DashboardLocal::watchChildren(QString authUserId) const
{
    return state::liveStream(local::powerSyncDb->watch(kChildrenSql, {authUserId}))
        .map([](const local::ResultSet& rows) {
            QList<ChildView> children;
            for (const local::Row& row : rows)
                children.append(childOf(row));
            return children;
        });
}

} // namespace quillora::dashboard
