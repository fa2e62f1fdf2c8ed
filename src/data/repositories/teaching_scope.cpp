/*
 * Answers which offerings and classes a person may open and how much they teach, by building SQL
 * from a shared condition and binding the person's id into it. The class lists widen in steps:
 * full sight first, then teaching, class mastership and headed departments. Placeholders are
 * positional, so each piece of SQL and its parameters must be added in the same order. The list
 * and count methods check powerSyncReady before their first query.
 */
#include "data/repositories/teaching_scope.h"

#include "data/local/power_sync_db.h"

using namespace Qt::StringLiterals;

namespace quillora::repositories {

// Needs a subject_offering aliased as o in the surrounding query. An offering with no teacher
// counts for each person qualified in its subject; once assigned, it counts only for the assigned
// one, who must still be qualified. The outer brackets let it be joined with AND or OR.
const QString kTeachesOffering
    = u"(EXISTS (SELECT 1 FROM teacher_subject ts WHERE ts.person_id = ? "
      "AND ts.subject_id = o.subject_id) AND (o.teacher_person_id IS NULL OR o.teacher_person_id = ?))"_s;

namespace {

const QString& kTeaches = kTeachesOffering;

// One "?" per department, and the departments appended to `params`.
QString departmentMarks(const QStringList& departments, local::Params& params)
{
    // Two departments give "?, ?" and two more parameters. Whatever is bound earlier in the SQL
    // must already be in params when this is called.
    QStringList marks;
    for (const QString& department : departments) {
        marks.append(u"?"_s);
        params.append(department);
    }
    return marks.join(u", "_s);
}

// A missing row counts as 0.
int count(const std::optional<local::Row>& row, QStringView column)
{
    return row ? int((*row)[column].toDouble()) : 0;
}

} // namespace

QCoro::Task<bool> TeachingScope::isClassMaster(std::optional<QString> personId, QString subClassId) const
{
    if (!local::powerSyncReady)
        co_return false;
    const std::optional<local::Row> row = co_await local::powerSyncDb->getOptional(
        u"SELECT class_master_person_id FROM sub_class WHERE id = ?"_s, local::makeParams(subClassId));
    if (!personId || !row)
        co_return false;
    // A class without a master matches nobody.
    const QVariant master = (*row)[u"class_master_person_id"];
    co_return !master.isNull() && master.toString() == *personId;
}

// Without a person the answer is false and no query runs. An unknown offering also gives false,
// since the query then finds no row.
QCoro::Task<bool> TeachingScope::ownsOffering(QString offeringId, std::optional<QString> personId) const
{
    if (!local::powerSyncReady || !personId)
        co_return false;
    const std::optional<local::Row> row = co_await local::powerSyncDb->getOptional(
        u"SELECT 1 AS owned FROM subject_offering o WHERE o.id = ? AND "_s + kTeaches + u" LIMIT 1"_s,
        local::makeParams(offeringId, *personId, *personId));
    co_return row.has_value();
}

QCoro::Task<QStringList> TeachingScope::headedDepartments(std::optional<QString> personId) const
{
    QStringList departments;
    if (!personId)
        co_return departments;
    const local::ResultSet rows = co_await local::powerSyncDb->getAll(
        u"SELECT id FROM department WHERE hod_person_id = ?"_s, local::makeParams(*personId));
    for (const local::Row& row : rows)
        departments.append(row[u"id"].toString());
    co_return departments;
}

QCoro::Task<QList<OfferingScope>> TeachingScope::offerings(
    bool all, std::optional<QString> personId, QString subClassId) const
{
    QList<OfferingScope> result;
    if (!local::powerSyncReady)
        co_return result;
    // Class mastership is looked up only when all is false, which saves a query for those who see
    // everything.
    bool fullyVisible = all;
    if (!fullyVisible)
        fullyVisible = co_await isClassMaster(personId, subClassId);
    QString sql = u"SELECT o.id AS offering_id, sub.id AS subject_id, sub.name AS name FROM subject_offering o "
                  "JOIN subject sub ON sub.id = o.subject_id WHERE o.sub_class_id = ?"_s;
    local::Params params {subClassId};
    if (!fullyVisible) {
        const QStringList departments = co_await headedDepartments(personId);
        const QString person = personId.value_or(QString());
        // The bracket opened here holds the OR with the departments. Without it, AND would bind
        // first and offerings of other classes in a headed department would slip in.
        sql += u" AND ("_s + kTeaches;
        // The order must follow the SQL: class, person twice for the teaching condition, then the
        // departments.
        params << person << person;
        // With no headed department the whole OR part is left out, so no empty IN list is built.
        if (!departments.isEmpty())
            sql += u" OR sub.department_id IN ("_s + departmentMarks(departments, params) + u')';
        sql += u')';
    }
    sql += u" ORDER BY sub.name"_s;
    const local::ResultSet rows = co_await local::powerSyncDb->getAll(sql, params);
    result.reserve(rows.size());
    for (const local::Row& row : rows)
        result.append({row[u"offering_id"].toString(), row[u"subject_id"].toString(), row[u"name"].toString()});
    co_return result;
}

QCoro::Task<QList<SubClassScope>> TeachingScope::subClasses(
    bool all, std::optional<QString> personId, QString schoolId) const
{
    QList<SubClassScope> result;
    if (!local::powerSyncReady)
        co_return result;
    QString sql = u"SELECT id, name FROM sub_class WHERE school_id = ? ORDER BY name"_s;
    local::Params params {schoolId};
    if (!all) {
        const QStringList departments = co_await headedDepartments(personId);
        const QString person = personId.value_or(QString());
        // Replaces the plain query with one that gathers class ids from each ground for access.
        // UNION drops repeats, so a class that a person both teaches and leads is listed once.
        sql = u"SELECT id, name FROM sub_class WHERE school_id = ? AND id IN ("
              "SELECT o.sub_class_id FROM subject_offering o WHERE "_s
            + kTeaches + u" UNION SELECT id FROM sub_class WHERE class_master_person_id = ?"_s;
        // Two for the teaching condition and one for the class master. With the school and two
        // headed departments, that makes six parameters for six placeholders.
        params << person << person << person;
        if (!departments.isEmpty())
            sql += u" UNION SELECT o.sub_class_id FROM subject_offering o JOIN subject s ON s.id = o.subject_id "
                   "WHERE s.department_id IN ("_s
                + departmentMarks(departments, params) + u')';
        sql += u") ORDER BY name"_s;
    }
    const local::ResultSet rows = co_await local::powerSyncDb->getAll(sql, params);
    result.reserve(rows.size());
    for (const local::Row& row : rows)
        result.append({row[u"id"].toString(), row[u"name"].toString()});
    co_return result;
}

QCoro::Task<TeachingCounts> TeachingScope::myCounts(QString personId, QString schoolId) const
{
    if (!local::powerSyncReady)
        co_return TeachingCounts {};
    // A class is the person's when the person is its class master or teaches one of its offerings.
    const QString ownClass = u"(sc.class_master_person_id = ? OR EXISTS (SELECT 1 FROM subject_offering o "
                             "WHERE o.sub_class_id = sc.id AND "_s
        + kTeaches + u"))"_s;
    // Gathers the three counts in one row. A student without a current class is left out by the
    // inner join. DISTINCT counts a subject taught in three classes once, and the LEFT JOIN keeps
    // an offering whose class row is absent, which can still count through teaching.
    const QString sql = u"SELECT "
                        "(SELECT COUNT(*) FROM student st JOIN sub_class sc ON sc.id = st.current_sub_class_id "
                        "WHERE st.school_id = ? AND "_s
        + ownClass
        + u") AS students, "
          "(SELECT COUNT(DISTINCT sc.id) FROM sub_class sc WHERE sc.school_id = ? AND "_s
        + ownClass
        + u") AS classes, "
          "(SELECT COUNT(DISTINCT o.subject_id) FROM subject_offering o "
          "LEFT JOIN sub_class sc ON sc.id = o.sub_class_id WHERE o.school_id = ? AND (sc.class_master_person_id = ? "
          "OR "_s
        + kTeaches + u")) AS subjects"_s;
    local::Params params;
    // Each of the three subqueries takes the school, the person as class master, and the person
    // twice for teaching, in that order: four values each, twelve in all. A change to one
    // subquery's placeholders must be matched here.
    for (int i = 0; i < 3; ++i)
        params << schoolId << personId << personId << personId;
    const std::optional<local::Row> row = co_await local::powerSyncDb->getOptional(sql, params);
    co_return TeachingCounts {
        .classes = count(row, u"classes"), .students = count(row, u"students"), .subjects = count(row, u"subjects")};
}

} // namespace quillora::repositories
