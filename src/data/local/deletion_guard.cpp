/*
 * Finds out, with existence queries on the local database, which kind of history forbids a
 * deletion. The checks hand SQL text and bound ids to any(), directly or through marksUnder(),
 * which adds the joins from marks to offerings; level() first collects its class ids and leaves
 * the verdict to subClasses(). A check stops at its first hit.
 */
#include "data/local/deletion_guard.h"

#include "data/local/database.h"
#include "data/local/power_sync_db.h"

using namespace Qt::StringLiterals;

namespace quillora::local {

Database& DeletionGuard::database() const
{
    // Looked up on each call, so the constexpr global guard, which holds no pointer, needs no
    // database when it is constructed.
    return m_database ? *m_database : powerSyncDb.get();
}

QCoro::Task<bool> DeletionGuard::any(QString sql, QVariantList params) const
{
    // EXISTS gives one row holding 0 or 1 and lets SQLite stop at the first match; `sql` must be a
    // bare SELECT, as it is placed inside parentheses.
    const std::optional<Row> row
        = co_await database().getOptional(u"SELECT EXISTS("_s + sql + u") AS x"_s, std::move(params));
    co_return row && row->value(u"x").toLongLong() != 0;
}

QCoro::Task<bool> DeletionGuard::marksUnder(QString condition, QVariantList params) const
{
    // `condition` becomes part of the SQL and may use the aliases m, a and so; values go in
    // `params`.
    co_return co_await any(u"SELECT 1 FROM mark m JOIN assessment a ON a.id = m.assessment_id "
                           u"JOIN subject_offering so ON so.id = a.subject_offering_id WHERE "_s
            + condition,
        std::move(params));
}

QCoro::Task<std::optional<errors::DeleteBlocker>> DeletionGuard::subject(QString subjectId) const
{
    if (co_await marksUnder(u"so.subject_id = ?"_s, makeParams(subjectId)))
        co_return errors::DeleteBlocker::hasMarks;
    co_return std::nullopt;
}

QCoro::Task<std::optional<errors::DeleteBlocker>> DeletionGuard::sequence(QString sequenceId) const
{
    if (co_await any(u"SELECT 1 FROM assessment WHERE sequence_id = ?"_s, makeParams(sequenceId)))
        co_return errors::DeleteBlocker::hasTests;
    co_return std::nullopt;
}

QCoro::Task<std::optional<errors::DeleteBlocker>> DeletionGuard::student(QString studentId) const
{
    // Fixed table names only; the id goes in as a parameter.
    static const QStringList tables {
        u"mark"_s, u"report_card"_s, u"payment"_s, u"attendance_record"_s, u"class_attendance_record"_s};
    // A student with only payments costs three queries: mark, report_card, then the hit in
    // payment.
    for (const QString& table : tables) {
        if (co_await any(u"SELECT 1 FROM "_s + table + u" WHERE student_id = ?"_s, makeParams(studentId)))
            co_return errors::DeleteBlocker::studentHasRecords;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<errors::DeleteBlocker>> DeletionGuard::level(QString levelId) const
{
    const ResultSet rows
        = co_await database().getAll(u"SELECT id FROM sub_class WHERE level_id = ?"_s, makeParams(levelId));
    QStringList ids;
    for (const Row& row : rows)
        ids.append(row.value(u"id").toString());
    co_return co_await subClasses(ids);
}

QCoro::Task<std::optional<errors::DeleteBlocker>> DeletionGuard::subClasses(QStringList subClassIds) const
{
    if (subClassIds.isEmpty())
        co_return std::nullopt;
    // One placeholder per id: three ids give "?,?,?", bound in list order.
    const QString placeholders = QStringList(subClassIds.size(), u"?"_s).join(u',');
    QVariantList params;
    for (const QString& id : subClassIds)
        params.append(id);
    // `params` is copied, not moved, because the two later queries bind the same ids. Pupils of
    // another status don't block here, though their marks still do below.
    if (co_await any(
            u"SELECT 1 FROM student WHERE status = 'enrolled' AND current_sub_class_id IN ("_s + placeholders + u')',
            params))
        co_return errors::DeleteBlocker::hasPupils;
    if (co_await marksUnder(u"so.sub_class_id IN ("_s + placeholders + u')', params))
        co_return errors::DeleteBlocker::hasMarks;
    if (co_await any(u"SELECT 1 FROM class_attendance_record WHERE sub_class_id IN ("_s + placeholders + u')', params))
        co_return errors::DeleteBlocker::hasLessonRegisters;
    co_return std::nullopt;
}

} // namespace quillora::local
