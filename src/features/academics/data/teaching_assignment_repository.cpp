/*
 * Reads and writes who teaches the class offerings of a subject, as SQL on the local database. The
 * three reading methods run one query apiece and turn its rows into domain values. The writing
 * method, assign, updates the offerings and adds `teacher_subject` rows, which candidatesFor later
 * reads back as `teaches`. Ids are taken by value because a coroutine copies such parameters into
 * its frame, where they outlast every suspension.
 */
#include "features/academics/data/teaching_assignment_repository.h"

#include "core/state/ref.h"
#include "data/local/power_sync_db.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace quillora::academics {

// Keeps a reference, not a copy: the handle must outlive the repository and the tasks it has
// started.
TeachingAssignmentRepository::TeachingAssignmentRepository(const local::DatabaseHandle& database)
    : m_database(database)
{
}

TeachingAssignmentRepository::TeachingAssignmentRepository()
    : TeachingAssignmentRepository(local::powerSyncDb)
{
}

QCoro::Task<TeachingCoverage> TeachingAssignmentRepository::coverage(QString schoolId) const
{
    // Counted as the assignment list shows them: an offering whose class is gone cannot be given a teacher.
    const local::Params school {schoolId};
    const local::Row row = co_await m_database->get(
        u"SELECT COUNT(*) AS total, SUM(CASE WHEN o.teacher_person_id IS NOT NULL THEN 1 ELSE 0 END) AS assigned "
        "FROM subject_offering o JOIN sub_class c ON c.id = o.sub_class_id WHERE o.school_id = ?"_s,
        school);
    // With no matching rows SUM gives NULL, which toLongLong reads as 0, so a school without
    // offerings comes out as 0 of 0.
    co_return TeachingCoverage {
        .assigned = int(row[u"assigned"].toLongLong()), .total = int(row[u"total"].toLongLong())};
}

QCoro::Task<QList<AssignableTeacher>> TeachingAssignmentRepository::candidatesFor(
    QString schoolId, QString subjectId) const
{
    // Placeholders are filled by position: subject and school for the EXISTS test, then the school
    // again for the role filter.
    const local::Params params {subjectId, schoolId, schoolId};
    // A person with two active roles joins to two rows; GROUP BY folds them into one. EXISTS
    // yields 1 or 0, so the descending order puts those who teach the subject first.
    const local::ResultSet rows = co_await m_database->getAll(
        u"SELECT p.id, p.full_name, EXISTS (SELECT 1 FROM teacher_subject ts WHERE ts.person_id = p.id "
        "AND ts.subject_id = ? AND ts.school_id = ?) AS teaches FROM role_assignment r "
        "JOIN person p ON p.id = r.person_id WHERE r.school_id = ? AND r.is_active = 1 "
        "AND r.role IN ('teacher', 'class_master', 'hod', 'vice_principal', 'principal') "
        "GROUP BY p.id, p.full_name ORDER BY teaches DESC, p.full_name"_s,
        params);
    QList<AssignableTeacher> teachers;
    teachers.reserve(rows.size());
    for (const local::Row& row : rows)
        teachers.append({row[u"id"].toString(), row[u"full_name"].toString(), row[u"teaches"].toLongLong() == 1});
    co_return teachers;
}

QCoro::Task<QList<OfferingAssignment>> TeachingAssignmentRepository::offeringsOf(
    QString schoolId, QString subjectId) const
{
    const local::Params params {schoolId, subjectId};
    // The LEFT JOIN keeps a class without a level, with a NULL level name; an inner join would
    // drop its offering from the list.
    const local::ResultSet rows = co_await m_database->getAll(
        u"SELECT o.id, c.name AS class_name, l.name AS level_name, o.teacher_person_id FROM subject_offering o "
        "JOIN sub_class c ON c.id = o.sub_class_id LEFT JOIN level l ON l.id = c.level_id "
        "WHERE o.school_id = ? AND o.subject_id = ? ORDER BY l.order_index, l.name, c.name"_s,
        params);
    QList<OfferingAssignment> offerings;
    offerings.reserve(rows.size());
    for (const local::Row& row : rows) {
        // NULL has to be told apart here, since toString would turn it into an empty id instead of
        // no teacher.
        const QVariant teacher = row[u"teacher_person_id"];
        offerings.append({row[u"id"].toString(), row[u"class_name"].toString(), row[u"level_name"].toString(),
            teacher.isNull() ? std::nullopt : std::optional(teacher.toString())});
    }
    co_return offerings;
}

QCoro::Task<> TeachingAssignmentRepository::assign(TeacherChanges changes, QString schoolId, QString subjectId) const
{
    if (changes.isEmpty())
        co_return;
    // The lambda captures by reference; this is sound because assign stays suspended, with its
    // parameters alive, until the transaction has ended.
    co_await m_database->writeTransaction([&](local::WriteContext& tx) -> QCoro::Task<> {
        QStringList teachers;
        // List order matters: if an offering is changed to A and then to B, the later update wins
        // and B is stored.
        for (const auto& [offeringId, teacher] : changes) {
            const local::Params update {teacher ? QVariant(*teacher) : QVariant(), offeringId};
            co_await tx.execute(u"UPDATE subject_offering SET teacher_person_id = ? WHERE id = ?"_s, update);
            if (teacher && !teacher->isEmpty() && !teachers.contains(*teacher))
                teachers.append(*teacher);
        }
        for (const QString& person : teachers) {
            const local::Params key {schoolId, person, subjectId};
            // Looking first keeps a second row from being added for the same school, person and
            // subject. Both statements share `key`, so their placeholders must stay in the same
            // order.
            const std::optional<local::Row> existing = co_await tx.getOptional(
                u"SELECT id FROM teacher_subject WHERE school_id = ? AND person_id = ? AND subject_id = ?"_s, key);
            if (existing)
                continue;
            co_await tx.execute(u"INSERT INTO teacher_subject (id, school_id, person_id, subject_id, version) "
                                "VALUES (uuid(), ?, ?, ?, 0)"_s,
                key);
        }
    });
}

const state::Provider<std::shared_ptr<const TeachingAssignmentRepository>> teachingAssignmentRepositoryProvider
    = state::provider(
        [](state::Ref&) { return std::make_shared<const TeachingAssignmentRepository>(); }, state::keepAlive);

} // namespace quillora::academics
