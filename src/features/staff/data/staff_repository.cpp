/*
 * Reads and edits a school's staff register, which is spread over person, employment, role and
 * subject rows. The live views run the three exported queries and shape the rows with groupStaff,
 * toDetail and toRemoved; the remaining reads are answered once. Writes that touch several rows
 * for one purpose run inside writeTransaction, so they take effect together. Roles are switched
 * off by is_active and employments by status, while only subject links are deleted. removeStaff
 * and restoreStaff depend on each other through the time stamp that the first leaves in
 * updated_at. Inserts set version to 0, and no update here touches it.
 */
#include "features/staff/data/staff_repository.h"

#include "core/async/clock.h"
#include "core/state/signal_stream.h"
#include "core/utils/uuid.h"
#include "data/local/power_sync_db.h"
#include "data/repositories/row_values.h"
#include "features/staff/domain/subject_delta.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace quillora::staff {

namespace {

using repositories::optionalText;
using repositories::presentText;
using repositories::textOrNull;

// Keeps "no salary given" apart from a salary of zero: an empty optional is stored as NULL, 0.0 as
// 0.
QVariant numberOrNull(const std::optional<double>& number)
{
    return number ? QVariant(*number) : QVariant();
}

// The pieces of a joined text, empty ones dropped; none for NULL or a value that is not text.
QStringList pieces(const QVariant& value, QChar separator)
{
    // group_concat over no rows gives NULL, so a person without roles, subjects or classes ends
    // here.
    if (value.typeId() != QMetaType::QString)
        return {};
    return value.toString().split(separator, Qt::SkipEmptyParts);
}

// Drops repeats but keeps the order of first appearance, which a QSet would lose: teacher, admin,
// teacher becomes teacher, admin.
QStringList firstOccurrences(const QStringList& codes)
{
    QStringList kept;
    for (const QString& code : codes) {
        if (!kept.contains(code))
            kept << code;
    }
    return kept;
}

// Folds the one-row-per-role result of kStaffQuery into one entry per person, in the order of the
// rows. Rows (p1, teacher), (p2, bursar), (p1, admin) give p1 with teacher and admin, then p2 with
// bursar. The name, emails, code and department come from the person's first row; later rows add
// only their role.
QList<StaffMember> groupStaff(const local::ResultSet& rows)
{
    // Holds positions in `members` and not pointers, since an append may move the list's elements.
    QHash<QString, qsizetype> indexOf;
    QList<StaffMember> members;
    for (const local::Row& row : rows) {
        const QString personId = row[u"person_id"].toString();
        const QString role = row[u"role"].toString(); // NULL reads as empty
        if (const auto found = indexOf.constFind(personId); found != indexOf.constEnd()) {
            QStringList& roles = members[*found].roles;
            if (!roles.contains(role))
                roles << role;
            continue;
        }
        // The size before the append is the position the new entry will get, so this has to come
        // first.
        indexOf.insert(personId, members.size());
        members.append(StaffMember {personId, row[u"full_name"].toString(), row[u"email"].toString(), {role},
            optionalText(row[u"school_email"]), optionalText(row[u"code"]), optionalText(row[u"department"])});
    }
    return members;
}

// No row means that the person does not exist. A person without an employment still gives a
// detail, with the employment fields unset, because the query joins the employment with LEFT JOIN.
std::optional<StaffDetail> toDetail(const local::ResultSet& rows)
{
    if (rows.isEmpty())
        return std::nullopt;
    const local::Row& row = rows.front();
    StaffDetail detail;
    detail.id = row[u"id"].toString();
    detail.fullName = row[u"full_name"].toString();
    // The roles subquery does not remove repeats, so that is done here; the subjects and classes
    // are already distinct in the SQL.
    detail.roles = firstOccurrences(pieces(row[u"roles"], u','));
    detail.subjects = pieces(row[u"subjects"], u'|');
    detail.classes = pieces(row[u"classes"], u'|');
    detail.periods = row[u"periods"].isNull() ? 0 : row[u"periods"].toInt();
    detail.email = presentText(row[u"email"]);
    detail.schoolEmail = presentText(row[u"school_email"]);
    detail.phone = presentText(row[u"phone"]);
    detail.staffCode = presentText(row[u"staff_code"]);
    detail.employmentType = presentText(row[u"employment_type"]);
    detail.status = presentText(row[u"status"]);
    // The salary stays unset when NULL, so the reader can tell an unknown salary from one of 0.
    if (!row[u"base_salary"].isNull())
        detail.baseSalary = row[u"base_salary"].toDouble();
    detail.primaryDepartmentId = presentText(row[u"primary_department_id"]);
    detail.department = presentText(row[u"department"]);
    // A login is inferred from the person row being linked to an auth user; the id itself is not
    // passed on.
    detail.hasLogin = presentText(row[u"auth_user_id"]).has_value();
    return detail;
}

QList<RemovedPerson> toRemoved(const local::ResultSet& rows)
{
    QList<RemovedPerson> people;
    for (const local::Row& row : rows)
        people.append({row[u"full_name"].toString(), row[u"id"].toString()});
    return people;
}

} // namespace

// Gives one row for each active role, with the person's fields repeated. The code and department
// are scalar subqueries with LIMIT 1, so an employment can neither multiply the rows nor, when
// missing, drop a person. Roles are not filtered by kind here, unlike in the query for paying
// staff.
const QString kStaffQuery
    = u"SELECT ra.person_id, p.full_name, p.email, p.school_email, ra.role, "
      "(SELECT se.staff_code FROM staff_employment se WHERE se.person_id = ra.person_id AND se.school_id = "
      "ra.school_id LIMIT 1) AS code, "
      "(SELECT d.name FROM staff_employment se LEFT JOIN department d ON d.id = se.primary_department_id "
      "WHERE se.person_id = ra.person_id AND se.school_id = ra.school_id LIMIT 1) AS department "
      "FROM role_assignment ra JOIN person p ON p.id = ra.person_id "
      "WHERE ra.school_id = ? AND ra.is_active = 1 ORDER BY p.full_name"_s;

// ?1 is the person and ?2 the school, numbered because each is used many times. Subjects and
// classes are made distinct and sorted in an inner SELECT because SQLite does not accept DISTINCT
// together with a separator in group_concat. They are joined with '|' and the roles with ',', and
// toDetail must split each on the same character.
const QString kStaffDetailQuery
    = u"SELECT p.id, p.full_name, p.email, p.school_email, p.phone, p.auth_user_id, se.staff_code, "
      "se.employment_type, se.status, se.base_salary, se.primary_department_id, d.name AS department, "
      "(SELECT group_concat(role, ',') FROM role_assignment WHERE person_id = ?1 AND school_id = ?2 AND is_active = 1) "
      "AS roles, "
      "(SELECT group_concat(name, '|') FROM (SELECT DISTINCT s.name FROM teacher_subject ts JOIN subject s ON s.id = "
      "ts.subject_id WHERE ts.person_id = ?1 AND ts.school_id = ?2 ORDER BY s.name)) AS subjects, "
      "(SELECT group_concat(name, '|') FROM (SELECT DISTINCT c.name FROM subject_offering o JOIN sub_class c ON c.id = "
      "o.sub_class_id WHERE o.school_id = ?2 AND o.teacher_person_id = ?1 ORDER BY c.name)) AS classes, "
      "(SELECT count(*) FROM timetable_slot WHERE school_id = ?2 AND teacher_person_id = ?1) AS periods "
      "FROM person p LEFT JOIN staff_employment se ON se.person_id = p.id AND se.school_id = ?2 "
      "LEFT JOIN department d ON d.id = se.primary_department_id WHERE p.id = ?1 LIMIT 1"_s;

// A terminated employment alone is not enough: a person who still holds an active role in the
// school, or is granted one again, is left out. How the employment came to be terminated does not
// matter, so a change made through setEmployment counts as well.
const QString kRemovedStaffQuery
    = u"SELECT p.id, p.full_name FROM staff_employment se JOIN person p ON p.id = se.person_id "
      "WHERE se.school_id = ?1 AND se.status = 'terminated' AND NOT EXISTS (SELECT 1 FROM role_assignment ra "
      "WHERE ra.school_id = ?1 AND ra.person_id = se.person_id AND ra.is_active = 1) ORDER BY p.full_name"_s;

// Only references are stored, so the handle and the flag must outlive the repository, and a later
// change to either is seen here.
StaffRepository::StaffRepository(const local::DatabaseHandle& database, const local::ReadyFlag& ready)
    : m_database(database)
    , m_ready(ready)
{
}

StaffRepository::StaffRepository()
    : StaffRepository(local::powerSyncDb, local::powerSyncReady)
{
}

bool StaffRepository::isReady() const
{
    return m_ready && m_database.isAssigned();
}

state::Stream<QList<StaffMember>> StaffRepository::watchStaff(QString schoolId) const
{
    return state::liveStream(m_database->watch(kStaffQuery, {std::move(schoolId)})).map(&groupStaff);
}

// The person is bound first and the school second, the reverse of this method's own parameters, to
// match ?1 and ?2. Both are QString, so the compiler would not notice a swap.
state::Stream<std::optional<StaffDetail>> StaffRepository::watchDetail(QString schoolId, QString personId) const
{
    return state::liveStream(m_database->watch(kStaffDetailQuery, {std::move(personId), std::move(schoolId)}))
        .map(&toDetail);
}

state::Stream<QList<RemovedPerson>> StaffRepository::watchRemovedStaff(QString schoolId) const
{
    return state::liveStream(m_database->watch(kRemovedStaffQuery, {std::move(schoolId)})).map(&toRemoved);
}

// The id is made here and not by uuid() in the SQL because the role and employment rows need it as
// well, and the caller gets it back. Each call creates a new person; nothing looks for an existing
// one with the same name or contact details.
QCoro::Task<QString> StaffRepository::addStaffRecord(QString schoolId, QString fullName, QString role,
    std::optional<QString> jobTitle, std::optional<QString> phone, std::optional<QString> email,
    std::optional<QString> primaryDepartmentId, std::optional<double> baseSalary) const
{
    const QString personId = utils::newUuid();
    // The lambda captures by reference, which holds because this coroutine stays suspended at
    // co_await, with its parameters and personId alive, until the transaction is over.
    co_await m_database->writeTransaction([&](local::WriteContext& tx) -> QCoro::Task<> {
        const local::Params person {personId, fullName.trimmed(), textOrNull(email), textOrNull(phone)};
        co_await tx.execute(
            u"INSERT INTO person (id, full_name, email, phone, version) VALUES (?, ?, ?, ?, 0)"_s, person);
        // An empty role means that none is granted; the person then has an employment but does not
        // appear in watchStaff, which starts from role rows.
        if (!role.isEmpty()) {
            const local::Params grant {schoolId, personId, role};
            co_await tx.execute(u"INSERT INTO role_assignment (id, school_id, person_id, role, is_active, version) "
                                "VALUES (uuid(), ?, ?, ?, 1, 0)"_s,
                grant);
        }
        const local::Params employment {
            schoolId, personId, textOrNull(jobTitle), textOrNull(primaryDepartmentId), numberOrNull(baseSalary)};
        co_await tx.execute(u"INSERT INTO staff_employment (id, school_id, person_id, employment_type, job_title, "
                            "primary_department_id, base_salary, status, version) VALUES (uuid(), ?, ?, 'full_time', "
                            "?, ?, ?, 'active', 0)"_s,
            employment);
    });
    co_return personId;
}

// Follows addStaffRecord without the role insert and with the employment type 'support'. The
// person is therefore found through the employment row, for example by the query for paying staff,
// and not through watchStaff.
QCoro::Task<QString> StaffRepository::addSupportStaff(
    QString schoolId, QString fullName, std::optional<QString> jobTitle, std::optional<double> baseSalary) const
{
    const QString personId = utils::newUuid();
    co_await m_database->writeTransaction([&](local::WriteContext& tx) -> QCoro::Task<> {
        const local::Params person {personId, fullName.trimmed()};
        co_await tx.execute(u"INSERT INTO person (id, full_name, version) VALUES (?, ?, 0)"_s, person);
        const local::Params employment {
            schoolId, personId, jobTitle ? QVariant(jobTitle->trimmed()) : QVariant(), numberOrNull(baseSalary)};
        co_await tx.execute(u"INSERT INTO staff_employment (id, school_id, person_id, employment_type, job_title, "
                            "base_salary, status, version) VALUES (uuid(), ?, ?, 'support', ?, ?, 'active', 0)"_s,
            employment);
    });
    co_return personId;
}

// Looks for the row first, then inserts or updates. An update overwrites every column it names, so
// the caller must pass the whole employment and not only the fields that changed; the salary is
// the one column that can be left out.
QCoro::Task<> StaffRepository::setEmployment(
    QString schoolId, QString personId, EmploymentChange change, bool mayWriteSalary) const
{
    const local::Params key {personId, schoolId};
    const auto existing = co_await m_database->getOptional(
        u"SELECT id FROM staff_employment WHERE person_id = ? AND school_id = ?"_s, key);
    if (!existing) {
        const local::Params values {schoolId, personId, change.employmentType, textOrNull(change.jobTitle),
            textOrNull(change.department), textOrNull(change.primaryDepartmentId), numberOrNull(change.baseSalary),
            change.status};
        co_await m_database->execute(u"INSERT INTO staff_employment (id, school_id, person_id, employment_type, "
                                     "job_title, department, primary_department_id, base_salary, status, version) "
                                     "VALUES (uuid(), ?, ?, ?, ?, ?, ?, ?, ?, 0)"_s,
            values);
        co_return;
    }
    // The SQL and `values` are built side by side, because the placeholders are filled by
    // position. With the salary there are seven values (type, title, department, primary
    // department, salary, status, id), without it six. A new column has to be added to both at the
    // same point.
    QString sql = u"UPDATE staff_employment SET employment_type = ?, job_title = ?, department = ?, "
                  "primary_department_id = ?, "_s;
    local::Params values {change.employmentType, textOrNull(change.jobTitle), textOrNull(change.department),
        textOrNull(change.primaryDepartmentId)};
    if (mayWriteSalary) {
        sql += u"base_salary = ?, "_s;
        values << numberOrNull(change.baseSalary);
    }
    sql += u"status = ? WHERE id = ?"_s;
    // The status and id go last in either case, after the optional salary, as the end of the
    // statement expects.
    values << change.status << (*existing)[u"id"];
    co_await m_database->execute(sql, values);
}

// Reuses the row of a role held before by switching is_active, so that granting it again does not
// add a second row for the same school, person and role.
QCoro::Task<> StaffRepository::setRole(QString schoolId, QString personId, QString role, bool active) const
{
    const local::Params key {schoolId, personId, role};
    const auto existing = co_await m_database->getOptional(
        u"SELECT id FROM role_assignment WHERE school_id = ? AND person_id = ? AND role = ?"_s, key);
    if (existing) {
        const local::Params values {active ? 1 : 0, (*existing)[u"id"]};
        co_await m_database->execute(u"UPDATE role_assignment SET is_active = ? WHERE id = ?"_s, values);
    } else if (active) {
        // `key` serves a second time as the insert's values, so its order must suit both the
        // SELECT above and this column list.
        co_await m_database->execute(u"INSERT INTO role_assignment (id, school_id, person_id, role, is_active, "
                                     "version) VALUES (uuid(), ?, ?, ?, 1, 0)"_s,
            key);
    }
}

QCoro::Task<QSet<QString>> StaffRepository::subjectsOf(QString personId, QString schoolId) const
{
    const local::Params key {schoolId, personId};
    const auto rows = co_await m_database->getAll(
        u"SELECT subject_id FROM teacher_subject WHERE school_id = ? AND person_id = ?"_s, key);
    QSet<QString> ids;
    for (const local::Row& row : rows)
        ids.insert(row[u"subject_id"].toString());
    co_return ids;
}

// Writes only the difference from what is stored: with A and B stored and B and C wanted, A's link
// is deleted, C's is inserted and B's row keeps its id. An empty `subjectIds` removes every link
// the person has in the school.
QCoro::Task<> StaffRepository::setSubjects(QString personId, QString schoolId, QSet<QString> subjectIds) const
{
    const QSet<QString> current = co_await subjectsOf(personId, schoolId);
    const SubjectDelta delta = SubjectDelta::between(current, subjectIds);
    // Leaves before opening a transaction, so saving an unchanged choice writes nothing.
    if (delta.isEmpty())
        co_return;
    co_await m_database->writeTransaction([&](local::WriteContext& tx) -> QCoro::Task<> {
        for (const QString& subjectId : delta.toRemove) {
            const local::Params row {schoolId, personId, subjectId};
            co_await tx.execute(
                u"DELETE FROM teacher_subject WHERE school_id = ? AND person_id = ? AND subject_id = ?"_s, row);
        }
        for (const QString& subjectId : delta.toAdd) {
            const local::Params row {schoolId, personId, subjectId};
            co_await tx.execute(u"INSERT INTO teacher_subject (id, school_id, person_id, subject_id, version) VALUES "
                                "(uuid(), ?, ?, ?, 0)"_s,
                row);
        }
    });
}

// The person row is not tied to a school, so the new name shows in every school where the person
// appears. The name comes before the id here, while setPersonPhone takes the id first; both are
// QString, so a swap would compile.
QCoro::Task<> StaffRepository::setPersonName(QString name, QString personId) const
{
    const local::Params values {name.trimmed(), personId};
    co_await m_database->execute(u"UPDATE person SET full_name = ? WHERE id = ?"_s, values);
}

// Like the name, the phone belongs to the person and not to one school. Surrounding spaces are cut
// before the test, so a text of spaces alone also clears the number.
QCoro::Task<> StaffRepository::setPersonPhone(QString personId, QString phone) const
{
    const QString trimmed = phone.trimmed();
    const local::Params values {trimmed.isEmpty() ? QVariant() : QVariant(trimmed), personId};
    co_await m_database->execute(u"UPDATE person SET phone = ? WHERE id = ?"_s, values);
}

// The keys are the column names of the SELECT, so renaming or aliasing a column changes what
// callers find. Without an employment the map holds "phone" alone; a missing key such as "status"
// means no row, while a key with a null value means an empty column.
QCoro::Task<QVariantMap> StaffRepository::employment(QString personId, QString schoolId) const
{
    QVariantMap values;
    const local::Params key {personId, schoolId};
    const auto row = co_await m_database->getOptional(
        u"SELECT employment_type, job_title, department, primary_department_id, status, base_salary FROM "
        "staff_employment WHERE person_id = ? AND school_id = ? LIMIT 1"_s,
        key);
    if (row) {
        for (const QString& column : row->columns())
            values.insert(column, (*row)[column]);
    }
    const local::Params person {personId};
    const auto phone = co_await m_database->getOptional(u"SELECT phone FROM person WHERE id = ? LIMIT 1"_s, person);
    // Added outside the employment branch because the phone lives in `person`; if that row is
    // missing too, the value is a null QVariant.
    values.insert(u"phone"_s, phone ? (*phone)[u"phone"] : QVariant());
    co_return values;
}

// The joins give one row for each class a subject is offered in, and the loop folds them into one
// entry per subject. A subject offered in two classes of Level 1 and one of Level 2 comes as three
// rows and ends with the levels Level 1, Level 2. A subject with no offering still has one row,
// through the LEFT JOINs, and keeps an empty list.
QCoro::Task<QList<SubjectChoice>> StaffRepository::allSubjects(QString schoolId) const
{
    const local::Params school {schoolId};
    const auto rows = co_await m_database->getAll(
        u"SELECT s.id AS id, s.name AS name, d.name AS department, l.name AS level FROM subject s "
        "LEFT JOIN department d ON d.id = s.department_id LEFT JOIN subject_offering o ON o.subject_id = s.id "
        "LEFT JOIN sub_class c ON c.id = o.sub_class_id LEFT JOIN level l ON l.id = c.level_id "
        "WHERE s.school_id = ? ORDER BY d.name, s.name, l.order_index, l.name"_s,
        school);
    QHash<QString, qsizetype> indexOf;
    QList<SubjectChoice> subjects;
    for (const local::Row& row : rows) {
        const QString id = row[u"id"].toString();
        auto found = indexOf.constFind(id);
        if (found == indexOf.constEnd()) {
            // insert returns an iterator to the new entry, so `found` is valid for the level step
            // below whether the subject is new or already known.
            found = indexOf.insert(id, subjects.size());
            subjects.append({optionalText(row[u"department"]), id, {}, row[u"name"].toString()});
        }
        const QString level = row[u"level"].toString();
        QStringList& levels = subjects[*found].levels;
        // A NULL level reads as an empty text and is skipped. Appending in row order keeps the
        // levels sorted by order_index, as the query delivers them.
        if (!level.isEmpty() && !levels.contains(level))
            levels << level;
    }
    co_return subjects;
}

QCoro::Task<QList<DepartmentChoice>> StaffRepository::departments(QString schoolId) const
{
    const local::Params school {schoolId};
    const auto rows
        = co_await m_database->getAll(u"SELECT id, name FROM department WHERE school_id = ? ORDER BY name"_s, school);
    QList<DepartmentChoice> departments;
    for (const local::Row& row : rows)
        departments.append({row[u"id"].toString(), row[u"name"].toString()});
    co_return departments;
}

// The removal stamps the role rows it ends and the employment with one time, which is how the restore tells
// them from roles withdrawn earlier, on any device (the stamp travels with the rows).
QCoro::Task<> StaffRepository::removeStaff(QString personId, QString schoolId) const
{
    // Taken once, before the transaction, because restoreStaff compares the stamps for equality; a
    // separate time for each statement could differ by a millisecond and break the match.
    const QString stamp = async::clock().now().toUTC().toString(Qt::ISODateWithMs);
    co_await m_database->writeTransaction([&](local::WriteContext& tx) -> QCoro::Task<> {
        const local::Params values {stamp, schoolId, personId};
        // Only active rows are stamped. A role withdrawn earlier keeps its own updated_at, and
        // that difference is what keeps it withdrawn after a restore.
        co_await tx.execute(u"UPDATE role_assignment SET is_active = 0, updated_at = ? WHERE school_id = ? AND "
                            "person_id = ? AND is_active = 1"_s,
            values);
        co_await tx.execute(u"UPDATE staff_employment SET status = 'terminated', updated_at = ? WHERE school_id = ? "
                            "AND person_id = ?"_s,
            values);
    });
}

// If the employment and the teacher role carry stamp T2 and a librarian role withdrawn earlier
// carries T1, only the teacher role comes back.
QCoro::Task<> StaffRepository::restoreStaff(QString personId, QString schoolId) const
{
    co_await m_database->writeTransaction([&](local::WriteContext& tx) -> QCoro::Task<> {
        const local::Params key {schoolId, personId};
        // Must run before the employment is updated: the subquery looks for a 'terminated' row,
        // and once the status is 'active' it would find none and restore no role.
        co_await tx.execute(u"UPDATE role_assignment SET is_active = 1 WHERE school_id = ?1 AND person_id = ?2 AND "
                            "is_active = 0 AND updated_at IS NOT NULL AND updated_at IN (SELECT updated_at FROM "
                            "staff_employment WHERE school_id = ?1 AND person_id = ?2 AND status = 'terminated')"_s,
            key);
        // The status becomes 'active' whatever it was before the removal, since removeStaff
        // overwrote the earlier value; a suspension has to be set again.
        co_await tx.execute(
            u"UPDATE staff_employment SET status = 'active' WHERE school_id = ? AND person_id = ?"_s, key);
    });
}

} // namespace quillora::staff
