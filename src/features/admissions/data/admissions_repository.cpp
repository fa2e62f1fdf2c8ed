/*
 * Keeps applications in the local database with plain SQL and leaves admission to a remote
 * procedure. Creating and editing write the main columns first and then pass the details to
 * writeDetails, which runs a statement of its own. The live list goes through readAll and
 * readAdmission, so the columns and aliases of kAdmissionsQuery must match the names read there.
 */
#include "features/admissions/data/admissions_repository.h"

#include "core/session/backend_client.h"
#include "core/state/signal_stream.h"
#include "core/utils/uuid.h"
#include "data/local/power_sync_db.h"
#include "data/repositories/row_values.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace quillora::admissions {

namespace {

using repositories::optionalText;

// An empty QVariant is bound as NULL. A text that is present but empty stays an empty text, unlike
// in writeDetails, where blank becomes NULL.
QVariant nullable(const std::optional<QString>& text)
{
    return text ? QVariant(*text) : QVariant();
}

// Expects a row of kAdmissionsQuery: the class name, level and year label are aliases from its
// joins, not columns of the application.
Admission readAdmission(const local::Row& row)
{
    Admission admission {.id = row[u"id"].toString(),
        .firstName = row[u"first_name"].toString(),
        .lastName = row[u"last_name"].toString(),
        .status = parseAdmissionStatus(row[u"status"]),
        .dateOfBirth = optionalText(row[u"date_of_birth"]),
        .gender = optionalText(row[u"gender"]),
        .guardianName = optionalText(row[u"guardian_name"]),
        .guardianPhone = optionalText(row[u"guardian_phone"]),
        .guardianEmail = optionalText(row[u"guardian_email"]),
        .previousSchool = optionalText(row[u"previous_school"]),
        .previousClass = optionalText(row[u"previous_class"]),
        .notes = optionalText(row[u"notes"]),
        .appliedSubClassId = optionalText(row[u"applied_sub_class_id"]),
        .appliedClassName = optionalText(row[u"applied_class_name"]),
        .appliedOn = optionalText(row[u"applied_on"]),
        .studentId = optionalText(row[u"student_id"]),
        .academicYearId = optionalText(row[u"academic_year_id"]),
        .academicYear = optionalText(row[u"academic_year"]),
        .levelId = optionalText(row[u"level_id"]),
        .levelName = optionalText(row[u"level_name"]),
        .details = {}};
    // Each detail name is used as the column name and as the key, so a name added to
    // AdmissionDetail::all must also be a column of admission_application. The map gets an entry
    // for each name, even when the column is NULL.
    for (const QString& name : AdmissionDetail::all())
        admission.details.insert(name, optionalText(row[name]));
    return admission;
}

QList<Admission> readAll(const local::ResultSet& rows)
{
    QList<Admission> admissions;
    admissions.reserve(rows.size());
    for (const local::Row& row : rows)
        admissions.append(readAdmission(row));
    return admissions;
}

} // namespace

// LEFT JOINs keep applications that have no class or year. The level is reached through the class
// applied for, so an application without a class has no level either. Since create stores
// applied_on as a date without a time, created_at is what orders applications of the same day.
const QString kAdmissionsQuery
    = u"SELECT a.*, sc.name AS applied_class_name, l.id AS level_id, l.name AS level_name, y.label AS academic_year "
      "FROM admission_application a LEFT JOIN sub_class sc ON sc.id = a.applied_sub_class_id "
      "LEFT JOIN level l ON l.id = sc.level_id LEFT JOIN academic_year y ON y.id = a.academic_year_id "
      "WHERE a.school_id = ? ORDER BY a.applied_on DESC, a.created_at DESC"_s;

AdmissionsRepository::AdmissionsRepository(std::shared_ptr<session::BackendClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<QString> AdmissionsRepository::create(
    QString schoolId, ApplicationFields fields, AdmissionDetails details) const
{
    // Made here and not by the database, so the new id can go to writeDetails and to the caller
    // without reading the row back.
    const QString id = utils::newUuid();
    const local::Params school {schoolId};
    const std::optional<local::Row> year = co_await local::powerSyncDb->getOptional(
        u"SELECT id FROM academic_year WHERE school_id = ? AND is_current = 1"_s, school);
    // The order must follow the column list: these thirteen values fill the thirteen question
    // marks, and the last four columns (notes, status, applied_on, version) are written in the SQL
    // itself.
    const local::Params params {id, schoolId, year ? (*year)[u"id"] : QVariant(), fields.firstName.trimmed(),
        fields.lastName.trimmed(), nullable(fields.dateOfBirth), nullable(fields.gender), nullable(fields.guardianName),
        nullable(fields.guardianPhone), nullable(fields.guardianEmail), nullable(fields.previousSchool),
        nullable(fields.previousClass), nullable(fields.appliedSubClassId)};
    co_await local::powerSyncDb->execute(
        u"INSERT INTO admission_application (id, school_id, academic_year_id, first_name, last_name, date_of_birth, "
        "gender, guardian_name, guardian_phone, guardian_email, previous_school, previous_class, "
        "applied_sub_class_id, notes, status, applied_on, version) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "NULL, 'submitted', strftime('%Y-%m-%d', 'now'), 0)"_s,
        params);
    // Must follow the INSERT: writeDetails is an UPDATE by id and would match no row before it.
    co_await writeDetails(id, std::move(details));
    co_return id;
}

QCoro::Task<> AdmissionsRepository::update(
    QString id, ApplicationFields fields, std::optional<QString> notes, AdmissionDetails details) const
{
    // Eleven column values in the order of the SET list, then the id for the question mark in the
    // WHERE clause.
    const local::Params params {fields.firstName.trimmed(), fields.lastName.trimmed(), nullable(fields.dateOfBirth),
        nullable(fields.gender), nullable(fields.guardianName), nullable(fields.guardianPhone),
        nullable(fields.guardianEmail), nullable(fields.previousSchool), nullable(fields.previousClass),
        nullable(fields.appliedSubClassId), nullable(notes), id};
    // For an accepted application the WHERE clause matches no row, so the main columns stay as
    // they are and no error tells the caller.
    co_await local::powerSyncDb->execute(
        u"UPDATE admission_application SET first_name = ?, last_name = ?, date_of_birth = ?, gender = ?, "
        "guardian_name = ?, guardian_phone = ?, guardian_email = ?, previous_school = ?, previous_class = ?, "
        "applied_sub_class_id = ?, notes = ? WHERE id = ? AND status <> 'accepted'"_s,
        params);
    co_await writeDetails(id, std::move(details));
}

// Grows the SET list and the parameters side by side, so each question mark meets its value, with
// the id last. Given home_address as blank and nationality as " X ", it runs "SET nationality = ?,
// home_address = ? WHERE id = ?" with X, NULL and the id.
QCoro::Task<> AdmissionsRepository::writeDetails(QString id, AdmissionDetails details) const
{
    QStringList assignments;
    local::Params params;
    // Only the known names, in their own order: a name from outside never reaches the statement.
    for (const QString& name : AdmissionDetail::all()) {
        const auto found = details.constFind(name);
        // A name absent from the map leaves its column as stored, whereas a name present without a
        // text sets the column to NULL.
        if (found == details.cend())
            continue;
        assignments << name + u" = ?"_s;
        const QString trimmed = found.value() ? found.value()->trimmed() : QString();
        params << (trimmed.isEmpty() ? QVariant() : QVariant(trimmed));
    }
    // An empty SET list would not be valid SQL.
    if (assignments.isEmpty())
        co_return;
    params << id;
    const QString sql = u"UPDATE admission_application SET "_s + assignments.join(u", "_s) + u" WHERE id = ?"_s;
    co_await local::powerSyncDb->execute(sql, params);
}

state::Stream<QList<Admission>> AdmissionsRepository::watch(QString schoolId) const
{
    // Each result set is turned into a complete new list, so a listener replaces what it holds and
    // has no changes to merge.
    return state::liveStream(local::powerSyncDb->watch(kAdmissionsQuery, {std::move(schoolId)})).map(&readAll);
}

QCoro::Task<std::optional<QString>> AdmissionsRepository::admit(QString applicationId) const
{
    const QJsonObject arguments {{u"p_application"_s, applicationId}};
    const auto call = m_client->rpc(u"admit_application"_s, arguments);
    const session::RestResult result = co_await call.execute();
    // An empty answer is passed on as none and is not treated as an error.
    if (result.data.isNull() || result.data.isUndefined())
        co_return std::nullopt;
    // Other kinds of JSON value go through QVariant: the number 42 becomes "42", while an object
    // or array becomes an empty text.
    co_return result.data.isString() ? result.data.toString() : result.data.toVariant().toString();
}

// Awaits each call before starting the next, so the calls do not overlap. If the second of three
// ids throws, the third is still tried and the result holds one entry, for the second. Only a
// throw counts as a failure, as the answer of admit is dropped.
QCoro::Task<QList<AdmitFailure>> AdmissionsRepository::admitMany(QStringList applicationIds) const
{
    QList<AdmitFailure> failures;
    for (const QString& id : applicationIds) {
        try {
            co_await admit(id);
        } catch (...) {
            // The exception has to be captured inside the handler; the pointer then keeps it
            // alive, so the caller can rethrow it later.
            failures.append({std::current_exception(), id});
        }
    }
    co_return failures;
}

} // namespace quillora::admissions
