/*
 * Runs the timetable's queries on the local database and turns the rows into the records the pages
 * use. The reads share one path: bind the id, await the result set, then map it row by row, with
 * NULL columns becoming defaults or empty optionals. classSlots and teacherSlots use one joined
 * query that differs only in its filter column, and both kinds of insert share one INSERT text.
 * Nothing is cached between calls, so a write shows up only when the caller reads again.
 */
#include "features/timetable/data/timetable_repository.h"

#include "data/local/power_sync_db.h"
#include "data/repositories/row_values.h"
#include "quillora_domain/timetable/timetable_week.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace quillora::timetable {

namespace {

using repositories::textOrNull;

using repositories::optionalInteger;
using repositories::optionalText;

// Reads columns by name, so a query that feeds it must return `id` and `name`, by alias where
// needed.
QList<NamedRow> namedRows(const local::ResultSet& rows)
{
    QList<NamedRow> named;
    for (const local::Row& row : rows)
        named.append({row[u"id"].toString(), row[u"name"].toString()});
    return named;
}

SlotRow slotOf(const local::Row& row)
{
    SlotRow slot;
    slot.id = row[u"id"].toString();
    // A NULL day or period falls back to 1, so the lesson still has a cell; conflictSlots and
    // occupiedCells use the same fallback and so agree on which cell that is.
    slot.day = optionalInteger(row, u"day_of_week").value_or(1);
    slot.period = optionalInteger(row, u"period").value_or(1);
    slot.room = row[u"room"].toString();
    slot.subjectId = optionalText(row, u"subject_id");
    slot.teacherId = optionalText(row, u"teacher_person_id");
    slot.subjectName = optionalText(row, u"subject_name");
    slot.teacherName = optionalText(row, u"teacher_name");
    slot.className = optionalText(row, u"class_name");
    return slot;
}

// The lessons whose `column` (one of two fixed names) holds `id`, with the names they are shown with.
QCoro::Task<QList<SlotRow>> slotsWhere(QString column, QString id)
{
    const local::Params params {id};
    // Placeholders bind values, not column names, so `column` is joined into the SQL text and must
    // stay one of the fixed names given by classSlots and teacherSlots. The LEFT JOINs keep a
    // lesson whose subject, teacher or class row is gone, with that name left empty. The rowid
    // settles the order of lessons that share a cell.
    auto query = local::powerSyncDb->getAll(
        u"SELECT t.id, t.day_of_week, t.period, t.room, t.subject_id, t.teacher_person_id, "
        "s.name AS subject_name, p.full_name AS teacher_name, c.name AS class_name FROM timetable_slot t "
        "LEFT JOIN subject s ON s.id = t.subject_id LEFT JOIN person p ON p.id = t.teacher_person_id "
        "LEFT JOIN sub_class c ON c.id = t.sub_class_id WHERE "_s
            + column + u" = ? ORDER BY t.day_of_week, t.period, t.rowid"_s,
        params);
    const local::ResultSet rows = co_await query;
    QList<SlotRow> slots;
    for (const local::Row& row : rows)
        slots.append(slotOf(row));
    co_return slots;
}

// Seven values are bound in this order: school, class, subject, teacher, day, period, room. The
// database makes the id, and a new lesson starts at version 0.
const QString kLessonInsert = u"INSERT INTO timetable_slot (id, school_id, sub_class_id, subject_id, "
                              "teacher_person_id, day_of_week, period, room, version) "
                              "VALUES (uuid(), ?, ?, ?, ?, ?, ?, ?, 0)"_s;

} // namespace

QCoro::Task<QList<NamedRow>> TimetableRepository::allClasses(QString schoolId) const
{
    const local::Params params {schoolId};
    auto awaited = local::powerSyncDb->getAll(
        u"SELECT id, COALESCE(name, '') AS name FROM sub_class WHERE school_id = ? ORDER BY name, id"_s, params);
    const local::ResultSet rows = co_await awaited;
    co_return namedRows(rows);
}

QCoro::Task<QList<NamedRow>> TimetableRepository::allTeachers(QString schoolId) const
{
    const local::Params params {schoolId};
    // IN rather than a join keeps a person with two active roles, such as teacher and hod, from
    // being listed twice. The id fixes the order of people with equal names.
    auto awaited = local::powerSyncDb->getAll(
        u"SELECT p.id AS id, COALESCE(p.full_name, '') AS name FROM person p WHERE p.id IN ("
        "SELECT r.person_id FROM role_assignment r WHERE r.school_id = ? AND r.is_active = 1 "
        "AND r.role IN ('teacher', 'class_master', 'hod', 'vice_principal')) ORDER BY name, p.id"_s,
        params);
    const local::ResultSet rows = co_await awaited;
    co_return namedRows(rows);
}

QCoro::Task<WeekShape> TimetableRepository::classShape(QString classId) const
{
    const local::Params params {classId};
    // Each column falls back on its own: a level with 8 periods but no days gives 8 periods and
    // the school's days. The LEFT JOINs let a class without a level still take the school's
    // values.
    auto awaited = local::powerSyncDb->getOptional(
        u"SELECT COALESCE(l.tt_periods_per_day, s.tt_periods_per_day) AS periods, "
        "COALESCE(l.tt_break_period, s.tt_break_period) AS brk, COALESCE(l.tt_days, s.tt_days) AS days "
        "FROM sub_class c LEFT JOIN level l ON l.id = c.level_id LEFT JOIN school s ON s.id = c.school_id "
        "WHERE c.id = ?"_s,
        params);
    const std::optional<local::Row> row = co_await awaited;
    WeekShape shape;
    // An unknown class gives the same empty shape as a class whose level and school have no
    // settings.
    if (!row)
        co_return shape;
    // A stored number outside the limits moves to the nearer one: with 1 and 12, 15 becomes 12 and
    // 0 becomes 1. The break period is passed on as stored.
    if (const std::optional<int> periods = optionalInteger(*row, u"periods"))
        shape.periodsPerDay
            = std::clamp(*periods, domain::timetable::kMinPeriodsPerDay, domain::timetable::kMaxPeriodsPerDay);
    shape.breakPeriod = optionalInteger(*row, u"brk");
    if (const std::optional<QString> days = optionalText(*row, u"days"))
        shape.teachingDays = domain::timetable::parseTeachingDays(*days);
    co_return shape;
}

QCoro::Task<QList<SlotRow>> TimetableRepository::classSlots(QString classId) const
{
    auto read = slotsWhere(u"t.sub_class_id"_s, classId);
    co_return co_await read;
}

QCoro::Task<QList<SlotRow>> TimetableRepository::teacherSlots(QString teacherId) const
{
    auto read = slotsWhere(u"t.teacher_person_id"_s, teacherId);
    co_return co_await read;
}

QCoro::Task<QList<SubjectRow>> TimetableRepository::schoolSubjects(QString schoolId) const
{
    const local::Params params {schoolId};
    auto awaited = local::powerSyncDb->getAll(
        u"SELECT id, COALESCE(name, '') AS name, coefficient FROM subject WHERE school_id = ? ORDER BY name, id"_s,
        params);
    const local::ResultSet rows = co_await awaited;
    QList<SubjectRow> subjects;
    for (const local::Row& row : rows) {
        const QVariant coefficient = row[u"coefficient"];
        bool ok = false;
        const double value = coefficient.toDouble(&ok);
        // NULL or a value that is no number becomes none, so a missing coefficient stays distinct
        // from a stored 0.
        subjects.append({row[u"id"].toString(), row[u"name"].toString(),
            coefficient.isNull() || !ok ? std::nullopt : std::optional(value)});
    }
    co_return subjects;
}

QCoro::Task<QList<domain::timetable::ConflictSlot>> TimetableRepository::conflictSlots(QString schoolId) const
{
    const local::Params params {schoolId};
    // The inner join drops lessons whose class row is missing, while the LEFT JOIN keeps those
    // without a teacher.
    auto awaited = local::powerSyncDb->getAll(
        u"SELECT t.day_of_week, t.period, c.id AS class_id, c.name AS class_name, t.teacher_person_id, "
        "p.full_name AS teacher_name FROM timetable_slot t JOIN sub_class c ON c.id = t.sub_class_id "
        "LEFT JOIN person p ON p.id = t.teacher_person_id WHERE t.school_id = ? ORDER BY t.rowid"_s,
        params);
    const local::ResultSet rows = co_await awaited;
    QList<domain::timetable::ConflictSlot> slots;
    for (const local::Row& row : rows) {
        slots.append({row[u"class_id"].toString(), row[u"class_name"].toString(),
            optionalInteger(row, u"day_of_week").value_or(1), optionalInteger(row, u"period").value_or(1),
            optionalText(row, u"teacher_person_id"), optionalText(row, u"teacher_name")});
    }
    co_return slots;
}

QCoro::Task<domain::timetable::OccupiedCells> TimetableRepository::occupiedCells(QString classId) const
{
    const local::Params params {classId};
    auto awaited = local::powerSyncDb->getAll(
        u"SELECT day_of_week, period FROM timetable_slot WHERE sub_class_id = ?"_s, params);
    const local::ResultSet rows = co_await awaited;
    domain::timetable::OccupiedCells cells;
    for (const local::Row& row : rows)
        cells.insert({optionalInteger(row, u"day_of_week").value_or(1), optionalInteger(row, u"period").value_or(1)});
    co_return cells;
}

QCoro::Task<> TimetableRepository::insertLesson(QString schoolId, QString classId, LessonDraft lesson) const
{
    const local::Params params {schoolId, classId, textOrNull(lesson.subjectId), textOrNull(lesson.teacherId),
        lesson.day, lesson.period, lesson.room.trimmed()};
    auto awaited = local::powerSyncDb->execute(kLessonInsert, params);
    co_await awaited;
}

QCoro::Task<> TimetableRepository::updateLesson(QString slotId, LessonDraft lesson) const
{
    // The id comes last, for the WHERE clause. The draft's day and period are not written, and an
    // id that matches no row changes nothing.
    const local::Params params {
        textOrNull(lesson.subjectId), textOrNull(lesson.teacherId), lesson.room.trimmed(), slotId};
    auto awaited = local::powerSyncDb->execute(
        u"UPDATE timetable_slot SET subject_id = ?, teacher_person_id = ?, room = ? WHERE id = ?"_s, params);
    co_await awaited;
}

QCoro::Task<> TimetableRepository::deleteLesson(QString slotId) const
{
    const local::Params params {slotId};
    auto awaited = local::powerSyncDb->execute(u"DELETE FROM timetable_slot WHERE id = ?"_s, params);
    co_await awaited;
}

QCoro::Task<> TimetableRepository::insertAutoFill(
    QString schoolId, QString classId, QList<domain::timetable::GeneratedSlot> slots) const
{
    // The lambda refers to this coroutine's own parameters, which live on while it waits for the
    // transaction below.
    auto awaited = local::powerSyncDb->writeTransaction([&](local::WriteContext& tx) -> QCoro::Task<> {
        for (const domain::timetable::GeneratedSlot& slot : slots) {
            // Auto-filled lessons start with no teacher, hence the null QVariant, and with an
            // empty room.
            const local::Params params {
                schoolId, classId, slot.subjectId, QVariant(), slot.day, slot.period, QString(u""_s)};
            auto insert = tx.execute(kLessonInsert, params);
            co_await insert;
        }
    });
    co_await awaited;
}

} // namespace quillora::timetable
