/*
 * Reads single facts about pupils, classes and schools from the local database. The two lookups of
 * one column share textOf, while the class list runs its own query and builds pairs from the rows.
 * Both paths test powerSyncReady before they touch powerSyncDb.
 */
#include "features/admissions/data/admission_records.h"

#include "data/local/power_sync_db.h"

using namespace Qt::StringLiterals;

namespace quillora::admissions {

namespace {

// The text `column` of the one row `sql` reads for `id`; none for no row, a NULL or a closed database.
QCoro::Task<std::optional<QString>> textOf(QString sql, QString id, QString column)
{
    if (!local::powerSyncReady)
        co_return std::nullopt;
    const local::Params params {id};
    QCoro::Task<std::optional<local::Row>> reading = local::powerSyncDb->getOptional(sql, params);
    const std::optional<local::Row> row = co_await std::move(reading);
    // A missing row and a stored NULL both become a null QVariant here, which leaves one case to
    // test.
    const QVariant value = row ? (*row)[column] : QVariant();
    co_return value.isNull() ? std::nullopt : std::optional(value.toString());
}

} // namespace

QCoro::Task<std::optional<QString>> readStudentCode(QString studentId)
{
    // Not a coroutine itself: it hands on the task of textOf, whose parameters are taken by value,
    // so the texts made here outlive this call.
    return textOf(u"SELECT student_code FROM student WHERE id = ?"_s, std::move(studentId), u"student_code"_s);
}

QCoro::Task<QList<std::pair<QString, QString>>> admissionClasses(QString schoolId)
{
    QList<std::pair<QString, QString>> classes;
    if (!local::powerSyncReady)
        co_return classes;
    const QString sql = u"SELECT id, name FROM sub_class WHERE school_id = ? ORDER BY name"_s;
    const local::Params params {schoolId};
    QCoro::Task<local::ResultSet> reading = local::powerSyncDb->getAll(sql, params);
    const local::ResultSet rows = co_await std::move(reading);
    for (const local::Row& row : rows) {
        const QVariant name = row[QStringLiteral("name")];
        // A class without a name stays in the list with an empty text, and SQLite sorts its NULL
        // ahead of the names.
        classes.append({row[QStringLiteral("id")].toString(), name.isNull() ? QString() : name.toString()});
    }
    co_return classes;
}

QCoro::Task<std::optional<QString>> schoolCountry(QString schoolId)
{
    return textOf(u"SELECT country FROM school WHERE id = ?"_s, std::move(schoolId), u"country"_s);
}

} // namespace quillora::admissions
