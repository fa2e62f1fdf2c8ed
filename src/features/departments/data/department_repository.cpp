/*
 * Reads and writes departments, their heads, subjects, teachers and lesson notes in the local
 * database. The watch methods share one helper that turns a live query into a stream of typed
 * lists, and the providers at the end expose those streams by key. Writes return no data; the
 * watched queries are the way their results are read back. Changing a head may also change role
 * rows, so that runs in one transaction. The providers check that the database is ready before
 * they call a watch method, since the methods use it unchecked.
 */
#include "features/departments/data/department_repository.h"

#include "core/state/ref.h"
#include "core/state/signal_stream.h"
#include "data/local/power_sync_db.h"
#include "data/repositories/row_values.h"

using namespace Qt::StringLiterals;

namespace quillora::departments {

namespace {

using repositories::optionalText;

// Runs a live query and maps every result to a complete new list, in the row order of the SQL. The
// map function is copied into the stream because it is called long after this function has
// returned.
template <typename T, typename Map> state::Stream<QList<T>> liveRows(QString sql, local::Params params, Map map)
{
    return state::liveStream(local::powerSyncDb->watch(std::move(sql), std::move(params)))
        .map([map](const local::ResultSet& rows) {
            QList<T> list;
            list.reserve(rows.size());
            for (const local::Row& row : rows)
                list.append(map(row));
            return list;
        });
}

// The left join keeps a department that has no head, or whose head has no person row; the name is
// then null. The subquery counts subjects without multiplying rows and gives 0 where there are
// none.
const QString departmentsQuery
    = u"SELECT d.id, d.name, d.hod_person_id, p.full_name AS hod, "
      "(SELECT COUNT(*) FROM subject s WHERE s.department_id = d.id) AS subjects "
      "FROM department d LEFT JOIN person p ON p.id = d.hod_person_id WHERE d.school_id = ? ORDER BY d.name"_s;

// Finds those whose primary department this is and those who teach one of its subjects. The school
// test sits in the join, so a teacher without an employment row there still appears, with a null
// code. EXISTS keeps someone with three offerings from being listed three times. Primary members
// come first, then names in order.
const QString teachersQuery
    = u"SELECT DISTINCT p.id AS id, p.full_name AS name, se.staff_code AS code, "
      "CASE WHEN se.primary_department_id = ?1 THEN 1 ELSE 0 END AS is_primary "
      "FROM person p LEFT JOIN staff_employment se ON se.person_id = p.id AND se.school_id = ?2 "
      "WHERE se.primary_department_id = ?3 OR EXISTS (SELECT 1 FROM subject_offering o JOIN subject s "
      "ON s.id = o.subject_id WHERE o.teacher_person_id IS NOT NULL AND o.teacher_person_id = p.id "
      "AND s.department_id = ?4) ORDER BY is_primary DESC, p.full_name"_s;

// The department is reached only through the subject, hence the inner join there. Class and author
// are left joined, so a note lacking either still shows. Newest notes come first.
const QString notesQuery
    = u"SELECT n.id, n.title, n.status, s.name AS subject, c.name AS klass, p.full_name AS author "
      "FROM lesson_note n JOIN subject s ON s.id = n.subject_id LEFT JOIN sub_class c ON c.id = n.sub_class_id "
      "LEFT JOIN person p ON p.id = n.author_person_id WHERE s.department_id = ? ORDER BY n.created_at DESC"_s;

} // namespace

state::Stream<QList<DepartmentRow>> DepartmentRepository::watchDepartments(QString schoolId) const
{
    return liveRows<DepartmentRow>(departmentsQuery, {std::move(schoolId)}, [](const local::Row& row) {
        return DepartmentRow {row[u"id"].toString(), row[u"name"].toString(), optionalText(row[u"hod_person_id"]),
            optionalText(row[u"hod"]), row[u"subjects"].toInt()};
    });
}

// Arguments are taken by value because a coroutine may outlive the caller's variables once it
// suspends. The name is trimmed, so " Science " is stored as "Science", and the id is made in the
// SQL.
QCoro::Task<> DepartmentRepository::addDepartment(QString schoolId, QString name) const
{
    const local::Params params {schoolId, name.trimmed()};
    co_await local::powerSyncDb->execute(
        u"INSERT INTO department (id, school_id, name, version) VALUES (uuid(), ?, ?, 0)"_s, params);
}

// Trims the name just as addDepartment does. An id that matches no row changes nothing.
QCoro::Task<> DepartmentRepository::renameDepartment(QString departmentId, QString name) const
{
    const local::Params params {name.trimmed(), departmentId};
    co_await local::powerSyncDb->execute(u"UPDATE department SET name = ? WHERE id = ?"_s, params);
}

QCoro::Task<> DepartmentRepository::deleteDepartment(QString departmentId) const
{
    const local::Params params {departmentId};
    co_await local::powerSyncDb->execute(u"DELETE FROM department WHERE id = ?"_s, params);
}

// A single read, not a live one. Someone who is active both as teacher and class master matches
// twice, and DISTINCT folds that into one candidate; inactive assignments don't count.
QCoro::Task<QList<HeadCandidate>> DepartmentRepository::headCandidates(QString schoolId) const
{
    const local::Params params {schoolId};
    const local::ResultSet rows = co_await local::powerSyncDb->getAll(
        u"SELECT DISTINCT p.id AS id, p.full_name AS name FROM person p JOIN role_assignment ra "
        "ON ra.person_id = p.id WHERE ra.school_id = ? AND ra.is_active = 1 "
        "AND ra.role IN ('teacher','class_master','hod','vice_principal') ORDER BY p.full_name"_s,
        params);
    QList<HeadCandidate> candidates;
    for (const local::Row& row : rows)
        candidates.append({row[u"id"].toString(), row[u"name"].toString()});
    co_return candidates;
}

// Sets or, with no headId, clears the head. With writeRoles the 'hod' role rows follow: the new
// head gets one, and the former head loses it unless they still head another department of the
// school.
QCoro::Task<> DepartmentRepository::assignHead(
    QString schoolId, QString departmentId, std::optional<QString> headId, bool writeRoles) const
{
    // Capturing by reference works here because this coroutine stays suspended, with its
    // parameters alive, until the transaction has ended.
    co_await local::powerSyncDb->writeTransaction([&](local::WriteContext& tx) -> QCoro::Task<> {
        const local::Params department {departmentId};
        // The former head has to be read before the update below overwrites it.
        const std::optional<local::Row> current
            = co_await tx.getOptional(u"SELECT hod_person_id FROM department WHERE id = ?"_s, department);
        const std::optional<QString> former = current ? optionalText((*current)[u"hod_person_id"]) : std::nullopt;
        // An invalid QVariant stands for SQL NULL, which leaves the department without a head.
        const QVariant head = headId ? QVariant(*headId) : QVariant();
        co_await tx.execute(
            u"UPDATE department SET hod_person_id = ? WHERE id = ?"_s, local::makeParams(head, departmentId));
        if (!writeRoles)
            co_return;
        if (headId) {
            // Exactly one active 'hod' row: the first one found (an active one first) stays or becomes active.
            const local::ResultSet rows = co_await tx.getAll(
                u"SELECT id, is_active FROM role_assignment WHERE school_id = ? AND person_id = ? AND role = 'hod' "
                "ORDER BY is_active = 1 DESC, id"_s,
                local::makeParams(schoolId, *headId));
            if (rows.isEmpty()) {
                co_await tx.execute(u"INSERT INTO role_assignment (id, school_id, person_id, role, is_active, "
                                    "version) VALUES (uuid(), ?, ?, 'hod', 1, 0)"_s,
                    local::makeParams(schoolId, *headId));
            }
            for (qsizetype i = 0; i < rows.size(); ++i) {
                const int wanted = i == 0 ? 1 : 0;
                // Null is tested on its own because toInt() turns it into 0, which would pass for
                // a row already switched off. Rows that hold the wanted value are skipped to avoid
                // needless writes.
                if (rows[i][u"is_active"].isNull() || rows[i][u"is_active"].toInt() != wanted)
                    co_await tx.execute(u"UPDATE role_assignment SET is_active = ? WHERE id = ?"_s,
                        local::makeParams(wanted, rows[i][u"id"]));
            }
        }
        // Skipped when there was no former head or the same person is chosen again; otherwise the
        // role just granted would be looked at for removal. A cleared head differs from any former
        // one, so it goes on.
        if (former && !former->isEmpty() && former != headId) {
            // Runs after the update, so this department no longer counts for the former head.
            // Someone who led two departments and gives up one still has a match and keeps the
            // role.
            const std::optional<local::Row> stillHeads = co_await tx.getOptional(
                u"SELECT 1 FROM department WHERE school_id = ? AND hod_person_id = ? LIMIT 1"_s,
                local::makeParams(schoolId, *former));
            if (!stillHeads)
                co_await tx.execute(u"UPDATE role_assignment SET is_active = 0 WHERE school_id = ? AND "
                                    "person_id = ? AND role = 'hod' AND is_active = 1"_s,
                    local::makeParams(schoolId, *former));
        }
    });
}

state::Stream<QList<DepartmentSubject>> DepartmentRepository::watchSubjects(QString departmentId) const
{
    return liveRows<DepartmentSubject>(
        u"SELECT id, name, coefficient FROM subject WHERE department_id = ? ORDER BY name"_s, {std::move(departmentId)},
        [](const local::Row& row) {
            // A subject without a coefficient weighs 1.0; a stored 0 remains 0.
            const QVariant coefficient = row[u"coefficient"];
            return DepartmentSubject {
                row[u"id"].toString(), row[u"name"].toString(), coefficient.isNull() ? 1.0 : coefficient.toDouble()};
        });
}

state::Stream<QList<DepartmentTeacher>> DepartmentRepository::watchTeachers(
    QString departmentId, QString schoolId) const
{
    // The values fill ?1 to ?4 in this order, so the department appears three times and the school
    // second.
    return liveRows<DepartmentTeacher>(
        teachersQuery, {departmentId, schoolId, departmentId, departmentId}, [](const local::Row& row) {
            return DepartmentTeacher {row[u"id"].toString(), row[u"name"].toString(), optionalText(row[u"code"]),
                row[u"is_primary"].toInt() == 1};
        });
}

state::Stream<QList<DepartmentNote>> DepartmentRepository::watchNotes(QString departmentId) const
{
    return liveRows<DepartmentNote>(notesQuery, {std::move(departmentId)}, [](const local::Row& row) {
        return DepartmentNote {row[u"id"].toString(), row[u"title"].toString(), row[u"status"].toString(),
            optionalText(row[u"subject"]), optionalText(row[u"klass"]), optionalText(row[u"author"])};
    });
}

// The reviewer is stored only with the status "validated". Any other status writes NULL to
// validated_by, even if a reviewerId is passed, and so removes an earlier reviewer.
QCoro::Task<> DepartmentRepository::setNoteStatus(
    QString noteId, QString status, std::optional<QString> reviewerId) const
{
    const QVariant reviewer = status == u"validated"_s && reviewerId ? QVariant(*reviewerId) : QVariant();
    const local::Params params {status, reviewer, noteId};
    co_await local::powerSyncDb->execute(
        u"UPDATE lesson_note SET status = ?, validated_by = ?, validated_at = datetime('now') WHERE id = ?"_s, params);
}

// The repository has no state of its own, so one shared instance kept alive serves all the
// providers below.
const state::Provider<std::shared_ptr<const DepartmentRepository>> departmentRepositoryProvider
    = state::provider([](state::Ref&) { return std::make_shared<const DepartmentRepository>(); }, state::keepAlive);

// Keyed by school. Until the database is ready the stream gives a single empty list, so watchers
// see no departments rather than an error; readiness is looked at when this body runs.
const state::Family<state::AsyncValue<QList<DepartmentRow>>, QString> departmentsProvider
    = state::family<QString>([](state::Ref& ref, const QString& schoolId) {
          const auto repository = ref.watch(departmentRepositoryProvider);
          return ref.stream(local::powerSyncReady ? repository->watchDepartments(schoolId)
                                                  : state::Stream<QList<DepartmentRow>>::of({}));
      });

const state::Family<state::AsyncValue<QList<DepartmentSubject>>, QString> departmentSubjectsProvider
    = state::family<QString>([](state::Ref& ref, const QString& departmentId) {
          const auto repository = ref.watch(departmentRepositoryProvider);
          return ref.stream(local::powerSyncReady ? repository->watchSubjects(departmentId)
                                                  : state::Stream<QList<DepartmentSubject>>::of({}));
      });

// The key is the pair of department and school, in that order. Both are plain strings, so a swap
// would compile and simply find the wrong rows.
const state::Family<state::AsyncValue<QList<DepartmentTeacher>>, std::pair<QString, QString>> departmentTeachersProvider
    = state::family<std::pair<QString, QString>>([](state::Ref& ref, const std::pair<QString, QString>& key) {
          const auto repository = ref.watch(departmentRepositoryProvider);
          return ref.stream(local::powerSyncReady ? repository->watchTeachers(key.first, key.second)
                                                  : state::Stream<QList<DepartmentTeacher>>::of({}));
      });

const state::Family<state::AsyncValue<QList<DepartmentNote>>, QString> departmentNotesProvider
    = state::family<QString>([](state::Ref& ref, const QString& departmentId) {
          const auto repository = ref.watch(departmentRepositoryProvider);
          return ref.stream(local::powerSyncReady ? repository->watchNotes(departmentId)
                                                  : state::Stream<QList<DepartmentNote>>::of({}));
      });

} // namespace quillora::departments
