/*
 * Reads and writes a school's timetable setup in the local database: levels, week settings,
 * teachers' days and lessons. For a plan, scopeClasses() gives the class ids, generationInput()
 * collects what they need and which cells are taken, and writePlan() stores the resulting slots.
 * The last two need the same ids and clearFirst, or the plan would rest on lessons that are then
 * treated differently. The methods go through local::powerSyncDb, so the database must be open
 * first.
 */
#include "features/timetable/data/timetable_admin_repository.h"

#include "data/local/power_sync_db.h"
#include "data/repositories/row_values.h"
#include "quillora_domain/timetable/timetable_week.h"

#include <QSet>

#include <QCoro/QCoroTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace quillora::timetable {

namespace {

using repositories::optionalInteger;
using repositories::optionalText;

// Both the size of a delete batch, and so its number of bound parameters, and the number of
// inserts between pauses.
constexpr qsizetype kRowsBetweenPauses = 100;

QVariant orNull(const std::optional<int>& number)
{
    return number ? QVariant(*number) : QVariant();
}

// "?, ?, ?" for the class ids, each bound as a parameter of its own.
QString placeholders(qsizetype count)
{
    // A count of 0 gives an empty text, so callers keep an empty list away from the IN clause.
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks.append(u"?"_s);
    return marks.join(u", "_s);
}

local::Params textParams(const QStringList& texts)
{
    local::Params params;
    for (const QString& text : texts)
        params.append(text);
    return params;
}

} // namespace

// Levels sharing an order_index are ordered by id, which keeps the list the same on each read.
QCoro::Task<QList<NamedRow>> TimetableAdminRepository::levels(QString schoolId) const
{
    const local::Params params {schoolId};
    auto query = local::powerSyncDb->getAll(
        u"SELECT id, COALESCE(name, '') AS name FROM level WHERE school_id = ? ORDER BY order_index, id"_s, params);
    const local::ResultSet rows = co_await query;
    QList<NamedRow> levels;
    for (const local::Row& row : rows)
        levels.append({row[u"id"].toString(), row[u"name"].toString()});
    co_return levels;
}

// Days are collected in a set, so repeated rows count once. Rows (A, 1), (A, 3), (A, 3) and (B,
// null) give A with 1 and 3 and no entry for B: a teacher without a usable row is absent, not
// empty.
QCoro::Task<QHash<QString, QSet<int>>> TimetableAdminRepository::availability(QString schoolId) const
{
    const local::Params params {schoolId};
    auto query = local::powerSyncDb->getAll(
        u"SELECT person_id, day_of_week FROM teacher_availability WHERE school_id = ?"_s, params);
    const local::ResultSet rows = co_await query;
    QHash<QString, QSet<int>> days;
    for (const local::Row& row : rows) {
        if (const std::optional<int> day = optionalInteger(row, u"day_of_week"))
            days[row[u"person_id"].toString()].insert(*day);
    }
    co_return days;
}

QCoro::Task<std::optional<WeekSettings>> TimetableAdminRepository::settings(
    QString schoolId, std::optional<QString> levelId) const
{
    // For a level each column is resolved on its own: a level with 7 periods and no days gets 7
    // and the school's days. Closing time and lesson length come from the school alone. A level of
    // another school yields no row.
    const QString sql = levelId
        ? u"SELECT COALESCE(l.tt_periods_per_day, s.tt_periods_per_day) AS periods, "
          "COALESCE(l.tt_days, s.tt_days) AS days, COALESCE(l.tt_break_period, s.tt_break_period) AS brk, "
          "s.tt_closing_time AS closing, s.tt_period_minutes AS minutes FROM level l JOIN school s "
          "ON s.id = l.school_id WHERE l.id = ? AND s.id = ?"_s
        : u"SELECT tt_periods_per_day AS periods, tt_days AS days, tt_break_period AS brk, "
          "tt_closing_time AS closing, tt_period_minutes AS minutes FROM school WHERE id = ?"_s;
    const local::Params params = levelId ? local::Params {*levelId, schoolId} : local::Params {schoolId};
    auto query = local::powerSyncDb->getOptional(sql, params);
    const std::optional<local::Row> row = co_await query;
    if (!row)
        co_return std::nullopt;
    co_return WeekSettings {optionalInteger(*row, u"periods"), optionalText(*row, u"days"),
        optionalInteger(*row, u"brk"), optionalText(*row, u"closing"), optionalInteger(*row, u"minutes")};
}

QCoro::Task<> TimetableAdminRepository::saveSettings(QString schoolId, std::optional<QString> levelId,
    SettingsWrite write, QStringList teachers, QHash<QString, QSet<int>> availability) const
{
    // Lesson length is kept on the school, so it is written there even when a level is being
    // saved. None, zero or a negative number leaves the stored one.
    if (write.periodMinutes && *write.periodMinutes > 0) {
        const local::Params params {*write.periodMinutes, schoolId};
        auto store = local::powerSyncDb->execute(u"UPDATE school SET tt_period_minutes = ? WHERE id = ?"_s, params);
        co_await store;
    }
    if (levelId) {
        const local::Params params {write.periodsPerDay, write.days, orNull(write.breakPeriod), *levelId, schoolId};
        auto store = local::powerSyncDb->execute(u"UPDATE level SET tt_periods_per_day = ?, tt_days = ?, "
                                                 "tt_break_period = ? WHERE id = ? AND school_id = ?"_s,
            params);
        co_await store;
    } else {
        const local::Params params {
            write.periodsPerDay, write.days, orNull(write.breakPeriod), write.closingTime.trimmed(), schoolId};
        auto store = local::powerSyncDb->execute(u"UPDATE school SET tt_periods_per_day = ?, tt_days = ?, "
                                                 "tt_break_period = ?, tt_closing_time = ? WHERE id = ?"_s,
            params);
        co_await store;
    }
    // Replaces the days of the listed teachers and leaves the others alone. The lambda may capture
    // by reference because this coroutine awaits the task before its own variables go.
    auto days = local::powerSyncDb->writeTransaction([&](local::WriteContext& tx) -> QCoro::Task<> {
        for (const QString& teacher : teachers) {
            const local::Params person {schoolId, teacher};
            auto clear
                = tx.execute(u"DELETE FROM teacher_availability WHERE school_id = ? AND person_id = ?"_s, person);
            co_await clear;
            // Listed but without an entry: the deleted rows are not replaced, so availability()
            // has no entry for this teacher either.
            if (!availability.contains(teacher))
                continue;
            // Kept in a local because value() returns a new set on each call, and begin() and
            // end() must belong to the same one.
            const QSet<int> days = availability.value(teacher);
            QList<int> ordered(days.begin(), days.end());
            std::sort(ordered.begin(), ordered.end());
            for (const int day : ordered) {
                const local::Params row {schoolId, teacher, day};
                auto insert = tx.execute(u"INSERT INTO teacher_availability (id, school_id, person_id, day_of_week, "
                                         "version) VALUES (uuid(), ?, ?, ?, 0)"_s,
                    row);
                co_await insert;
            }
        }
    });
    co_await days;
}

// Without a level the scope is the whole school. No match gives an empty list, for which
// generationInput() returns empty input and writePlan() clears nothing.
QCoro::Task<QStringList> TimetableAdminRepository::scopeClasses(QString schoolId, std::optional<QString> levelId) const
{
    const QString sql = levelId ? u"SELECT id FROM sub_class WHERE school_id = ? AND level_id = ? ORDER BY rowid"_s
                                : u"SELECT id FROM sub_class WHERE school_id = ? ORDER BY rowid"_s;
    const local::Params params = levelId ? local::Params {schoolId, *levelId} : local::Params {schoolId};
    auto query = local::powerSyncDb->getAll(sql, params);
    const local::ResultSet rows = co_await query;
    QStringList ids;
    for (const local::Row& row : rows)
        ids.append(row[u"id"].toString());
    co_return ids;
}

QCoro::Task<GenerationInput> TimetableAdminRepository::generationInput(
    QString schoolId, QStringList classIds, bool clearFirst) const
{
    GenerationInput input;
    if (classIds.isEmpty())
        co_return input;
    const QString in = placeholders(classIds.size());
    auto offerings = local::powerSyncDb->getAll(
        u"SELECT o.sub_class_id, o.subject_id, o.teacher_person_id, s.coefficient FROM subject_offering o "
        "JOIN subject s ON s.id = o.subject_id WHERE o.sub_class_id IN ("_s
            + in + u") ORDER BY o.rowid"_s,
        textParams(classIds));
    const local::ResultSet demandRows = co_await offerings;
    for (const local::Row& row : demandRows) {
        const QVariant coefficient = row[u"coefficient"];
        bool ok = false;
        const double value = coefficient.toDouble(&ok);
        // A missing or non-numeric coefficient is passed on as none, not as the 0 a failed
        // conversion gives, so periodsPerWeekForCoefficient() can tell the two apart.
        input.demands.append(
            {row[u"sub_class_id"].toString(), row[u"subject_id"].toString(), optionalText(row, u"teacher_person_id"),
                domain::timetable::periodsPerWeekForCoefficient(
                    coefficient.isNull() || !ok ? std::nullopt : std::optional(value))});
    }
    // Every lesson of the school, and any of the scope's classes filed under another school.
    local::Params params {schoolId};
    params.append(textParams(classIds));
    auto lessons
        = local::powerSyncDb->getAll(u"SELECT sub_class_id, teacher_person_id, day_of_week, period FROM timetable_slot "
                                     "WHERE school_id = ? OR sub_class_id IN ("_s
                + in + u")"_s,
            params);
    const local::ResultSet lessonRows = co_await lessons;
    const QSet<QString> scope(classIds.begin(), classIds.end());
    for (const local::Row& row : lessonRows) {
        const bool inScope = scope.contains(row[u"sub_class_id"].toString());
        // writePlan() deletes these lessons, so they block neither class nor teacher. With A in
        // scope and teacher T in A on day 1 period 2 and in B on day 1 period 3, only (T, 1, 3) is
        // busy; without clearFirst, (A, 1, 2) and (T, 1, 2) are busy too.
        if (inScope && clearFirst)
            continue;
        // A lesson without a day or period is counted at 1 rather than left out.
        const int day = optionalInteger(row, u"day_of_week").value_or(1);
        const int period = optionalInteger(row, u"period").value_or(1);
        if (inScope)
            input.classBusy.insert({row[u"sub_class_id"].toString(), day, period});
        // Lessons outside the scope count here too, since a teacher shared with another class is
        // taken at that time.
        if (const std::optional<QString> teacher = optionalText(row, u"teacher_person_id"))
            input.teacherBusy.insert({*teacher, day, period});
    }
    co_return input;
}

// Removal and inserts share one transaction, so the old lessons do not go without the new ones.
// With clearFirst an empty slot list just empties the classes; without it rows are added to those
// present, so the slots must already avoid the cells reported busy.
QCoro::Task<> TimetableAdminRepository::writePlan(
    QString schoolId, QStringList classIds, bool clearFirst, QList<domain::timetable::SchoolSlot> slots) const
{
    auto write = local::powerSyncDb->writeTransaction([&](local::WriteContext& tx) -> QCoro::Task<> {
        if (clearFirst && !classIds.isEmpty()) {
            // The ids are read first so that the deletes can go in batches: 250 old lessons are
            // removed as 100, 100 and 50.
            auto read = tx.getAll(
                u"SELECT id FROM timetable_slot WHERE sub_class_id IN ("_s + placeholders(classIds.size()) + u")"_s,
                textParams(classIds));
            const local::ResultSet old = co_await read;
            for (qsizetype first = 0; first < old.size(); first += kRowsBetweenPauses) {
                QStringList ids;
                for (qsizetype i = first; i < std::min(old.size(), first + kRowsBetweenPauses); ++i)
                    ids.append(old[i][u"id"].toString());
                auto clear = tx.execute(
                    u"DELETE FROM timetable_slot WHERE id IN ("_s + placeholders(ids.size()) + u")"_s, textParams(ids));
                co_await clear;
                auto pause = QCoro::sleepFor(std::chrono::milliseconds(0));
                co_await pause;
            }
        }
        qsizetype written = 0;
        for (const domain::timetable::SchoolSlot& slot : slots) {
            // A whole school's week is a thousand rows and more: the window goes on answering between batches
            // while the transaction stays open.
            if (++written % kRowsBetweenPauses == 0) {
                // With 250 slots this pauses before the 100th and the 200th insert; a sleep of
                // zero just lets the event loop run.
                auto pause = QCoro::sleepFor(std::chrono::milliseconds(0));
                co_await pause;
            }
            const local::Params row {schoolId, slot.classId, slot.subjectId,
                slot.teacherPersonId ? QVariant(*slot.teacherPersonId) : QVariant(), slot.day, slot.period};
            auto insert = tx.execute(u"INSERT INTO timetable_slot (id, school_id, sub_class_id, subject_id, "
                                     "teacher_person_id, day_of_week, period, room, version) "
                                     "VALUES (uuid(), ?, ?, ?, ?, ?, ?, '', 0)"_s,
                row);
            co_await insert;
        }
    });
    co_await write;
}

} // namespace quillora::timetable
