/*
 * Keeps the tree of levels and classes, and the subject choices of pupils, in the local database.
 * Single changes run as one statement; adding a level, deleting and saving a choice run several
 * inside writeTransaction, where each statement must go through the transaction's own context. The
 * two live views share their columns and order and pass their rows to groupLevels, which makes the
 * level list. The transaction bodies capture the method's arguments by reference, which holds
 * because each method awaits the transaction before it ends.
 */
#include "features/classes/data/class_structure_repository.h"

#include "core/state/signal_stream.h"
#include "data/local/power_sync_db.h"

using namespace Qt::StringLiterals;

namespace quillora::classes {

namespace {

// Both live queries start with these columns, so one converter serves them. The text stops after
// the level table: whatever follows must join sub_class as s.
const QString levelColumns = u"SELECT l.id, l.name, l.order_index, l.is_exam_class, l.allows_subject_choice, "
                             "s.id AS sub_id, s.name AS sub_name FROM level l "_s;
// Levels that two devices gave one order keep a fixed place: by name, then id.
const QString levelOrder = u" ORDER BY l.order_index, l.name, l.id, s.name"_s;

} // namespace

// The left join keeps a level without classes as one row whose sub_id is NULL; a level with two
// classes gives two rows.
const QString kStructureQuery
    = levelColumns + u"LEFT JOIN sub_class s ON s.level_id = l.id WHERE l.school_id = ?"_s + levelOrder;

// A class qualifies in one of three ways: the person is its master, holds a subject offered there,
// or heads the department of such a subject. In the second way the offering must have no teacher
// yet or have this person, so an unassigned one counts for everybody who holds the subject. EXISTS
// instead of joins keeps a class that qualifies several times to one row. The plain join drops
// levels without a matching class.
const QString kTeacherStructureQuery = levelColumns
    + u"JOIN sub_class s ON s.level_id = l.id WHERE l.school_id = ? AND (s.class_master_person_id = ? "
      "OR EXISTS (SELECT 1 FROM subject_offering o JOIN teacher_subject ts ON ts.subject_id = o.subject_id "
      "AND ts.person_id = ? WHERE o.sub_class_id = s.id AND (o.teacher_person_id IS NULL OR o.teacher_person_id = ?)) "
      "OR EXISTS (SELECT 1 FROM subject_offering o JOIN subject sj ON sj.id = o.subject_id "
      "JOIN department d ON d.id = sj.department_id WHERE o.sub_class_id = s.id AND d.hod_person_id = ?))"_s
    + levelOrder;

// Only references are kept, so the handle and the flag must outlive the repository.
ClassStructureRepository::ClassStructureRepository(const local::DatabaseHandle& database, const local::ReadyFlag& ready)
    : m_database(database)
    , m_ready(ready)
{
}

// As the members refer to the shared handle and flag, a repository made before the database opens
// sees it once it has.
ClassStructureRepository::ClassStructureRepository()
    : ClassStructureRepository(local::powerSyncDb, local::powerSyncReady)
{
}

bool ClassStructureRepository::isReady() const
{
    return m_ready && m_database.isAssigned();
}

QCoro::Task<> ClassStructureRepository::addLevel(
    QString schoolId, QString name, bool isExamClass, bool allowsSubjectChoice) const
{
    // The order is read in the insert's own transaction, so no downloaded level slips in between.
    co_await m_database->writeTransaction([&](local::WriteContext& tx) -> QCoro::Task<> {
        // MAX over no levels is NULL, which COALESCE turns into 0, so a school's first level gets
        // 1. With orders 1, 2 and 5 the next is 6: gaps are not filled.
        const local::Params school {schoolId};
        const auto next = co_await tx.getOptional(
            u"SELECT COALESCE(MAX(order_index), 0) + 1 AS next FROM level WHERE school_id = ?"_s, school);
        const QVariant value = next ? (*next)[u"next"] : QVariant();
        // Falls back to 1 if the query returned no value.
        const qlonglong order = value.isNull() ? 1 : value.toLongLong();
        const local::Params params {schoolId, name.trimmed(), order, isExamClass ? 1 : 0, allowsSubjectChoice ? 1 : 0};
        co_await tx.execute(u"INSERT INTO level (id, school_id, name, order_index, is_exam_class, "
                            "allows_subject_choice, version) VALUES (uuid(), ?, ?, ?, ?, ?, 0)"_s,
            params);
    });
}

// order_index is left out of the statement on purpose, so an edited level keeps its place.
QCoro::Task<> ClassStructureRepository::updateLevel(
    QString levelId, QString name, bool isExamClass, bool allowsSubjectChoice) const
{
    const local::Params params {name.trimmed(), isExamClass ? 1 : 0, allowsSubjectChoice ? 1 : 0, levelId};
    co_await m_database->execute(
        u"UPDATE level SET name = ?, is_exam_class = ?, allows_subject_choice = ? WHERE id = ?"_s, params);
}

// The order counts: lessons and offerings are found through the level's rows in sub_class, so they
// must go before the classes do, and the level goes last. One transaction means that a failure
// half way leaves no level stripped of its parts.
QCoro::Task<> ClassStructureRepository::deleteLevel(QString levelId) const
{
    co_await m_database->writeTransaction([&](local::WriteContext& tx) -> QCoro::Task<> {
        const local::Params level {levelId};
        const QString lessons
            = u"DELETE FROM timetable_slot WHERE sub_class_id IN (SELECT id FROM sub_class WHERE level_id = ?)"_s;
        co_await tx.execute(lessons, level);
        const QString offerings
            = u"DELETE FROM subject_offering WHERE sub_class_id IN (SELECT id FROM sub_class WHERE level_id = ?)"_s;
        co_await tx.execute(offerings, level);
        co_await tx.execute(u"DELETE FROM sub_class WHERE level_id = ?"_s, level);
        co_await tx.execute(u"DELETE FROM level WHERE id = ?"_s, level);
    });
}

// The name is trimmed here as in the other writes, but an empty one is not refused.
QCoro::Task<> ClassStructureRepository::addSubClass(QString levelId, QString name, QString schoolId) const
{
    const local::Params params {schoolId, levelId, name.trimmed()};
    co_await m_database->execute(
        u"INSERT INTO sub_class (id, school_id, level_id, name, version) VALUES (uuid(), ?, ?, ?, 0)"_s, params);
}

QCoro::Task<> ClassStructureRepository::renameSubClass(QString subClassId, QString name) const
{
    const local::Params params {name.trimmed(), subClassId};
    co_await m_database->execute(u"UPDATE sub_class SET name = ? WHERE id = ?"_s, params);
}

// Lessons and offerings carry the class id themselves, so they are matched directly. The level
// stays even when this was its last class, and watchStructure still shows it.
QCoro::Task<> ClassStructureRepository::deleteSubClass(QString subClassId) const
{
    co_await m_database->writeTransaction([&](local::WriteContext& tx) -> QCoro::Task<> {
        const local::Params subClass {subClassId};
        co_await tx.execute(u"DELETE FROM timetable_slot WHERE sub_class_id = ?"_s, subClass);
        co_await tx.execute(u"DELETE FROM subject_offering WHERE sub_class_id = ?"_s, subClass);
        co_await tx.execute(u"DELETE FROM sub_class WHERE id = ?"_s, subClass);
    });
}

namespace {

// Used by isGroupElective and setStudentChoice, so reading and saving agree on what an elective
// is. One group is enough: a subject that is compulsory in one group and elective in another
// passes.
const QString electiveTest = u"SELECT 1 FROM subject_group_subject WHERE subject_id = ? "
                             "AND COALESCE(is_compulsory, 1) = 0 LIMIT 1"_s;

} // namespace

QCoro::Task<bool> ClassStructureRepository::isGroupElective(QString subjectId) const
{
    const local::Params subject {subjectId};
    const std::optional<local::Row> row = co_await m_database->getOptional(electiveTest, subject);
    co_return row.has_value();
}

// An unknown pupil is no error and has no group. Selections that belong to a term are not read.
QCoro::Task<StudentChoice> ClassStructureRepository::studentChoice(QString studentId) const
{
    const local::Params student {studentId};
    const std::optional<local::Row> row
        = co_await m_database->getOptional(u"SELECT subject_group_id FROM student WHERE id = ?"_s, student);
    StudentChoice choice;
    if (row && !(*row)[u"subject_group_id"].isNull())
        choice.groupId = (*row)[u"subject_group_id"].toString();
    const local::ResultSet selections = co_await m_database->getAll(
        u"SELECT subject_id FROM student_subject_selection WHERE student_id = ? AND term_id IS NULL"_s, student);
    for (const local::Row& selection : selections) {
        const QString subjectId = selection[u"subject_id"].toString();
        // A year-long selection that no group lists as an elective is left out here;
        // setStudentChoice likewise leaves its row alone unless it is asked for.
        const bool elective = co_await isGroupElective(subjectId);
        if (elective)
            choice.extras.insert(subjectId);
    }
    co_return choice;
}

QCoro::Task<> ClassStructureRepository::setStudentChoice(
    QSet<QString> electives, std::optional<QString> groupId, QString schoolId, QString studentId) const
{
    co_await m_database->writeTransaction([&](local::WriteContext& tx) -> QCoro::Task<> {
        // Without a group an empty QVariant is bound, which stores NULL and so takes the pupil out
        // of their group.
        const local::Params group {groupId ? QVariant(*groupId) : QVariant(), studentId};
        co_await tx.execute(u"UPDATE student SET subject_group_id = ? WHERE id = ?"_s, group);
        const local::Params student {studentId};
        const local::ResultSet rows = co_await tx.getAll(
            u"SELECT id, subject_id FROM student_subject_selection WHERE student_id = ? AND term_id IS NULL"_s,
            student);
        // Collects the chosen subjects that already have a row. Say A, B and C are stored, B is no
        // group elective, and A and D are chosen: A is noted here, B is skipped, C is deleted and
        // D is inserted below.
        QSet<QString> present;
        for (const local::Row& row : rows) {
            const QString subjectId = row[u"subject_id"].toString();
            if (electives.contains(subjectId)) {
                present.insert(subjectId);
                continue;
            }
            const local::Params subject {subjectId};
            // Asked through tx and not through isGroupElective, which would query the database
            // outside this transaction.
            const std::optional<local::Row> elective = co_await tx.getOptional(electiveTest, subject);
            if (!elective)
                continue;
            const local::Params id {row[u"id"]};
            co_await tx.execute(u"DELETE FROM student_subject_selection WHERE id = ?"_s, id);
        }
        // Only subjects without a row are inserted, so saving the same choice twice adds nothing.
        // The NULL term marks the selection as valid for the whole year.
        for (const QString& subjectId : electives) {
            if (present.contains(subjectId))
                continue;
            const local::Params insert {schoolId, studentId, subjectId};
            co_await tx.execute(u"INSERT INTO student_subject_selection (id, school_id, student_id, subject_id, "
                                "term_id, version) VALUES (uuid(), ?, ?, ?, NULL, 0)"_s,
                insert);
        }
    });
}

state::Stream<QList<LevelView>> ClassStructureRepository::watchStructure(QString schoolId) const
{
    return state::liveStream(m_database->watch(kStructureQuery, {std::move(schoolId)})).map(&groupLevels);
}

// The person is bound four times: as master, as holder of the subject, as the offering's teacher
// and as head of department. The school must come first, as in the statement.
state::Stream<QList<LevelView>> ClassStructureRepository::watchStructureForTeacher(
    QString schoolId, QString personId) const
{
    return state::liveStream(
        m_database->watch(kTeacherStructureQuery, {std::move(schoolId), personId, personId, personId, personId}))
        .map(&groupLevels);
}

} // namespace quillora::classes
