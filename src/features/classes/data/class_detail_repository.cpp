/*
 * Reads and changes the details of a class with SQL on the local database. The watch methods bind
 * the class id, turn the query into a live stream and map every result set through one of the row
 * converters above them; the other methods are coroutines that run one statement and finish. The
 * converters read columns by name, so an alias in a query and the name used in its converter must
 * change together. Apart from classLines, which returns early, the methods use the database
 * without testing that it is open.
 */
#include "features/classes/data/class_detail_repository.h"

#include "core/state/signal_stream.h"
#include "data/local/power_sync_db.h"
#include "data/repositories/row_values.h"

using namespace Qt::StringLiterals;

namespace quillora::classes {

namespace {

using repositories::optionalInteger;
using repositories::optionalText;

// An offering counts for a pupil when the level lets nobody choose, when the pupil has no (existing) group,
// when the group has the subject as compulsory, or when it is a group elective the pupil chose for the
// offering's term or for the whole year.
const QString studentsQuery
    = u"SELECT s.id, s.first_name, s.last_name, s.status, s.student_code, s.guardian_name, g.name AS group_name, "
      "(SELECT COUNT(*) FROM subject_offering o LEFT JOIN sub_class c ON c.id = o.sub_class_id "
      "LEFT JOIN level l ON l.id = c.level_id WHERE o.sub_class_id = s.current_sub_class_id AND ("
      "COALESCE(l.allows_subject_choice, 0) = 0 OR s.subject_group_id IS NULL OR g.id IS NULL "
      "OR EXISTS (SELECT 1 FROM subject_group_subject gs WHERE gs.subject_group_id = s.subject_group_id "
      "AND gs.subject_id = o.subject_id AND COALESCE(gs.is_compulsory, 1) = 1) "
      "OR (EXISTS (SELECT 1 FROM subject_group_subject gs WHERE gs.subject_group_id = s.subject_group_id "
      "AND gs.subject_id = o.subject_id AND gs.is_compulsory = 0) "
      "AND EXISTS (SELECT 1 FROM student_subject_selection sel WHERE sel.student_id = s.id "
      "AND sel.subject_id = o.subject_id AND (sel.term_id IS NULL OR o.term_id IS NULL OR sel.term_id = o.term_id)))"
      ")) AS subject_count "
      "FROM student s LEFT JOIN subject_group g ON g.id = s.subject_group_id "
      "WHERE s.current_sub_class_id = ? ORDER BY s.last_name, s.first_name"_s;

// The values fill ClassStudent by position, so their order must follow the order of its fields. A
// pupil without a subject count gets 0.
QList<ClassStudent> toStudents(const local::ResultSet& rows)
{
    QList<ClassStudent> students;
    for (const local::Row& row : rows)
        students.append({row[u"id"].toString(), row[u"first_name"].toString(), row[u"last_name"].toString(),
            row[u"status"].toString(), optionalText(row, u"student_code"), optionalText(row, u"guardian_name"),
            optionalText(row, u"group_name"), optionalInteger(row, u"subject_count").value_or(0)});
    return students;
}

// No row means that the class or its level was not found. The choice flag is true only for a
// stored 1, so NULL reads as false.
std::optional<ClassMeta> toMeta(const local::ResultSet& rows)
{
    if (rows.isEmpty())
        return std::nullopt;
    const local::Row& row = rows.first();
    return ClassMeta {row[u"id"].toString(), row[u"name"].toString(), optionalText(row, u"class_master_person_id"),
        row[u"master"].toString(), optionalInteger(row, u"allows_subject_choice").value_or(0) == 1};
}

// An offering without a teacher, or whose teacher has no person row, has a NULL name from the left
// join and so gets "" here.
QList<ClassOffering> toOfferings(const local::ResultSet& rows)
{
    QList<ClassOffering> offerings;
    for (const local::Row& row : rows)
        offerings.append({row[u"id"].toString(), row[u"subject_id"].toString(), row[u"subject"].toString(),
            row[u"teacher"].toString()});
    return offerings;
}

// Shared by schoolSubjects and classSubjects, whose queries must both return columns called id and
// name.
QList<NamedSubject> toSubjects(const local::ResultSet& rows)
{
    QList<NamedSubject> subjects;
    for (const local::Row& row : rows)
        subjects.append({row[u"id"].toString(), row[u"name"].toString()});
    return subjects;
}

} // namespace

// Returns an empty list without a query when no class is asked for or the database is not open.
// The lines come back in the query's order, not in that of the ids, and an id that is unknown or
// given twice adds no line.
QCoro::Task<QList<ClassLine>> ClassDetailRepository::classLines(QStringList subClassIds) const
{
    if (subClassIds.isEmpty() || !local::powerSyncReady)
        co_return {};
    // One question mark per id, with the values bound in the same order: three ids give "?, ?, ?"
    // and three parameters. The ids themselves never become part of the SQL text.
    QStringList marks;
    local::Params params;
    for (const QString& id : subClassIds) {
        marks.append(u"?"_s);
        params.append(id);
    }
    // The plain join on level drops a class whose level is missing, while the left join on person
    // keeps a class that has no master. Pupils with another status than 'enrolled' are not
    // counted.
    const QString sql = u"SELECT c.name, l.id AS level_id, l.name AS level, p.full_name AS master, "
                        "(SELECT COUNT(*) FROM student st WHERE st.current_sub_class_id = c.id "
                        "AND st.status = 'enrolled') AS students FROM sub_class c JOIN level l ON l.id = c.level_id "
                        "LEFT JOIN person p ON p.id = c.class_master_person_id WHERE c.id IN ("_s
        + marks.join(u", "_s) + u") ORDER BY l.order_index, c.name"_s;
    const local::ResultSet rows = co_await local::powerSyncDb->getAll(sql, params);
    QList<ClassLine> lines;
    for (const local::Row& row : rows) {
        // A NULL or empty master name is printed as "-".
        const QString master = row[u"master"].toString();
        lines.append({row[u"name"].toString(), row[u"level_id"].toString(), row[u"level"].toString(),
            master.isEmpty() ? u"-"_s : master, optionalInteger(row, u"students").value_or(0)});
    }
    co_return lines;
}

// The class id is bound once, for the outer WHERE; the subject count finds the class through each
// pupil's own row. Every new result set is converted anew by toStudents.
state::Stream<QList<ClassStudent>> ClassDetailRepository::watchStudents(QString subClassId) const
{
    return state::liveStream(local::powerSyncDb->watch(studentsQuery, {std::move(subClassId)})).map(&toStudents);
}

state::Stream<std::optional<ClassMeta>> ClassDetailRepository::watchMeta(QString subClassId) const
{
    // The plain join makes the result empty when the level is missing, which toMeta reports as no
    // class. A missing master only leaves the name NULL.
    const QString sql = u"SELECT c.id, c.name, c.class_master_person_id, p.full_name AS master, "
                        "l.allows_subject_choice FROM sub_class c JOIN level l ON l.id = c.level_id "
                        "LEFT JOIN person p ON p.id = c.class_master_person_id WHERE c.id = ? LIMIT 1"_s;
    return state::liveStream(local::powerSyncDb->watch(sql, {std::move(subClassId)})).map(&toMeta);
}

state::Stream<QList<ClassOffering>> ClassDetailRepository::watchOfferings(QString subClassId) const
{
    // The offering id settles the order when a subject is offered more than once, so such rows do
    // not swap places between updates. An offering whose subject row is missing is left out.
    const QString sql = u"SELECT o.id, o.subject_id, s.name AS subject, p.full_name AS teacher "
                        "FROM subject_offering o JOIN subject s ON s.id = o.subject_id "
                        "LEFT JOIN person p ON p.id = o.teacher_person_id WHERE o.sub_class_id = ? "
                        "ORDER BY s.name, o.id"_s;
    return state::liveStream(local::powerSyncDb->watch(sql, {std::move(subClassId)})).map(&toOfferings);
}

QCoro::Task<QList<StaffCandidate>> ClassDetailRepository::loadStaff(
    QString schoolId, std::optional<QString> subjectId) const
{
    // A person has one row per role, and the grouping folds these into one: the roles "teacher"
    // and "secretary" come back as one comma-separated text, which is split into a list below. The
    // EXISTS yields 1 or 0, so sorting it downwards puts those who hold the subject first.
    const QString sql = u"SELECT p.id, p.full_name, group_concat(r.role, ',') AS roles, "
                        "EXISTS (SELECT 1 FROM teacher_subject ts WHERE ts.person_id = p.id AND ts.school_id = ? "
                        "AND ts.subject_id = ?) AS teaches FROM role_assignment r JOIN person p ON p.id = r.person_id "
                        "WHERE r.school_id = ? AND r.is_active = 1 GROUP BY p.id, p.full_name "
                        "ORDER BY teaches DESC, p.full_name, p.id"_s;
    // Bound in the order of the marks: the school for the subject test, the subject, then the
    // school again for the role assignments.
    const local::Params params {schoolId, subjectId.value_or(QString()), schoolId};
    const local::ResultSet rows = co_await local::powerSyncDb->getAll(sql, params);
    QList<StaffCandidate> staff;
    for (const local::Row& row : rows)
        staff.append({row[u"id"].toString(), row[u"full_name"].toString(),
            row[u"roles"].toString().split(u',', Qt::SkipEmptyParts),
            optionalInteger(row, u"teaches").value_or(0) != 0});
    co_return staff;
}

QCoro::Task<QList<NamedSubject>> ClassDetailRepository::schoolSubjects(
    QString schoolId, std::optional<QString> notInClass) const
{
    // The IS NOT NULL matters: NOT IN is never true once its list holds a NULL, so a single
    // offering without a subject would otherwise empty the whole result.
    const QString sql = notInClass ? u"SELECT id, name FROM subject WHERE school_id = ? AND id NOT IN "
                                     "(SELECT subject_id FROM subject_offering WHERE sub_class_id = ? "
                                     "AND subject_id IS NOT NULL) ORDER BY name, id"_s
                                   : u"SELECT id, name FROM subject WHERE school_id = ? ORDER BY name, id"_s;
    local::Params params {schoolId};
    // Only the first form of the query has a second mark, so the class is bound under the same
    // condition that chose that form.
    if (notInClass)
        params.append(*notInClass);
    const local::ResultSet rows = co_await local::powerSyncDb->getAll(sql, params);
    co_return toSubjects(rows);
}

QCoro::Task<QList<NamedSubject>> ClassDetailRepository::classSubjects(QString subClassId) const
{
    // DISTINCT folds a subject with several offerings, such as one per term, into one entry. The
    // left join keeps a subject whose own row is missing; its name is then '' and it sorts first.
    const QString sql = u"SELECT DISTINCT o.subject_id AS id, COALESCE(s.name, '') AS name FROM subject_offering o "
                        "LEFT JOIN subject s ON s.id = o.subject_id WHERE o.sub_class_id = ? "
                        "AND o.subject_id IS NOT NULL ORDER BY name, id"_s;
    const local::Params params {subClassId};
    const local::ResultSet rows = co_await local::powerSyncDb->getAll(sql, params);
    co_return toSubjects(rows);
}

// A class that does not exist and one whose level is NULL both give an empty text, so a caller
// cannot tell them apart.
QCoro::Task<QString> ClassDetailRepository::levelOf(QString subClassId) const
{
    const local::Params params {subClassId};
    const std::optional<local::Row> row
        = co_await local::powerSyncDb->getOptional(u"SELECT level_id FROM sub_class WHERE id = ?"_s, params);
    co_return row ? (*row)[u"level_id"].toString() : QString();
}

// An unknown class id matches no row and changes nothing. The person is bound first because the
// SET clause comes before the WHERE clause.
QCoro::Task<> ClassDetailRepository::setClassMaster(QString subClassId, QString personId) const
{
    const local::Params params {personId, subClassId};
    co_await local::powerSyncDb->execute(u"UPDATE sub_class SET class_master_person_id = ? WHERE id = ?"_s, params);
}

// Changes this one offering; other offerings of the same subject in the class keep their teachers.
QCoro::Task<> ClassDetailRepository::assignTeacher(QString offeringId, QString personId) const
{
    const local::Params params {personId, offeringId};
    co_await local::powerSyncDb->execute(u"UPDATE subject_offering SET teacher_person_id = ? WHERE id = ?"_s, params);
}

// Does not look for an existing offering of the subject; schoolSubjects, called with the class,
// lists those it still lacks. The row gets its id from uuid() and starts at version 0.
QCoro::Task<> ClassDetailRepository::addOffering(QString schoolId, QString subjectId, QString subClassId) const
{
    const local::Params params {schoolId, subjectId, subClassId};
    co_await local::powerSyncDb->execute(u"INSERT INTO subject_offering (id, school_id, subject_id, sub_class_id, "
                                         "version) VALUES (uuid(), ?, ?, ?, 0)"_s,
        params);
}

} // namespace quillora::classes
