/*
 * Reads and writes the school's pupils in the local database and turns rows into list entries.
 * Both live lists share one set of columns and pass each result through withFees, which adds the
 * fee status before toView builds the entry. Writes that change a pupil's class or status are
 * followed by a call into enrolment_rows, so the enrolment rows are dealt with after the pupil's
 * own row.
 */
#include "features/students/data/student_repository.h"

#include "core/state/async_map.h"
#include "core/state/signal_stream.h"
#include "data/local/power_sync_db.h"
#include "data/repositories/row_values.h"
#include "features/finance/data/fee_ledger_repository.h"
#include "features/students/data/enrolment_rows.h"

#include <QDate>

using namespace Qt::StringLiterals;

namespace quillora::students {

namespace {

using repositories::optionalText;

// The shared start of both list queries, which must each join sub_class under the alias sc. It is
// defined above them because they are built from it at start-up, and objects in one source file
// are initialised in order.
const QString kColumns = u"SELECT s.id, s.first_name, s.last_name, s.status, s.gender, s.student_code, "
                         "s.photo_path, s.photo_thumb_path, sc.name AS class_name FROM student s "_s;

// No value becomes an invalid QVariant, which is bound as NULL. An empty text stays an empty text,
// so callers that want NULL for blanks go through orNull first.
QVariant nullable(const std::optional<QString>& text)
{
    return text ? QVariant(*text) : QVariant();
}

// A NULL status is shown as "enrolled", and a pupil without a class gets an empty class name.
StudentView toView(const local::Row& row, finance::FeePaymentStatus feeStatus)
{
    const QVariant status = row[u"status"];
    return StudentView {.id = row[u"id"].toString(),
        .firstName = row[u"first_name"].toString(),
        .lastName = row[u"last_name"].toString(),
        .status = status.isNull() ? u"enrolled"_s : status.toString(),
        .gender = optionalText(row[u"gender"]),
        .studentCode = optionalText(row[u"student_code"]),
        .className = row[u"class_name"].toString(),
        .feeStatus = feeStatus,
        .photoPath = optionalText(row[u"photo_path"]),
        .photoThumbPath = optionalText(row[u"photo_thumb_path"])};
}

} // namespace

const QString kStudentsQuery = kColumns
    + u"LEFT JOIN sub_class sc ON sc.id = s.current_sub_class_id WHERE s.school_id = ? "
      "ORDER BY s.last_name ASC, s.first_name ASC"_s;

// The classes are matched with IN rather than a join, so a class with several matching offerings
// still lists each pupil once. If the person holds maths, a class whose maths offering has no
// teacher is included; one given to a colleague is not, unless the person masters the class or
// another offering matches.
const QString kTeacherStudentsQuery = kColumns
    + u"JOIN sub_class sc ON sc.id = s.current_sub_class_id WHERE s.school_id = ? AND (sc.class_master_person_id = ? "
      "OR sc.id IN (SELECT o.sub_class_id FROM subject_offering o JOIN teacher_subject ts ON ts.subject_id = "
      "o.subject_id AND ts.person_id = ? WHERE o.teacher_person_id IS NULL OR o.teacher_person_id = ?)) "
      "ORDER BY sc.name ASC, s.last_name ASC, s.first_name ASC"_s;

// " Buea " becomes "Buea", and "   " becomes none.
std::optional<QString> StudentRepository::orNull(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

QCoro::Task<QString> StudentRepository::addStudent(QString schoolId, QString firstName, QString lastName,
    QString gender, std::optional<QString> dateOfBirth, std::optional<QString> subClassId,
    std::optional<QString> guardianName, std::optional<QString> guardianPhone, std::optional<QString> guardianEmail,
    StudentOrigin origin) const
{
    // The id is fetched before the insert because the enrolment step and the caller need it too.
    const local::Row idRow = co_await local::powerSyncDb->get(u"SELECT uuid() AS id"_s);
    const QString id = idRow[u"id"].toString();
    // The order must follow the column list below: sixteen values for sixteen placeholders, with
    // version written as a literal 0.
    const local::Params params {id, schoolId, firstName.trimmed(), lastName.trimmed(), u"enrolled"_s,
        nullable(subClassId), QDate::currentDate().year(), nullable(orNull(gender)), nullable(dateOfBirth),
        nullable(guardianName), nullable(guardianPhone), nullable(guardianEmail), nullable(origin.previousClass),
        nullable(orNull(origin.placeOfBirth)), nullable(orNull(origin.regionOfOrigin)),
        nullable(orNull(origin.divisionOfOrigin))};
    co_await local::powerSyncDb->execute(
        u"INSERT INTO student (id, school_id, first_name, last_name, status, current_sub_class_id, enrolment_year, "
        "gender, date_of_birth, guardian_name, guardian_phone, guardian_email, previous_class, place_of_birth, "
        "region_of_origin, division_of_origin, version) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"_s,
        params);
    // Receives just the id, not the class, so it runs once the pupil's row holds the class.
    auto enrolling = enrolment_rows::followClass(id);
    co_await enrolling;
    co_return id;
}

QCoro::Task<> StudentRepository::updateStudent(QString studentId, QString firstName, QString lastName, QString gender,
    std::optional<QString> dateOfBirth, std::optional<QString> subClassId, std::optional<QString> guardianName,
    std::optional<QString> guardianPhone, std::optional<QString> guardianEmail, StudentOrigin origin) const
{
    // Each listed column is overwritten, and a missing optional value clears its column to NULL,
    // so callers pass the whole form and not just the changes. The id comes last because the WHERE
    // placeholder does.
    const local::Params params {firstName.trimmed(), lastName.trimmed(), nullable(subClassId), gender,
        nullable(dateOfBirth), nullable(orNull(guardianName)), nullable(orNull(guardianPhone)),
        nullable(orNull(guardianEmail)), nullable(orNull(origin.previousClass)), nullable(orNull(origin.placeOfBirth)),
        nullable(orNull(origin.regionOfOrigin)), nullable(orNull(origin.divisionOfOrigin)), studentId};
    co_await local::powerSyncDb->execute(
        u"UPDATE student SET first_name = ?, last_name = ?, current_sub_class_id = ?, gender = ?, date_of_birth = ?, "
        "guardian_name = ?, guardian_phone = ?, guardian_email = ?, previous_class = ?, place_of_birth = ?, "
        "region_of_origin = ?, division_of_origin = ? WHERE id = ?"_s,
        params);
    auto following = enrolment_rows::followClass(studentId);
    co_await following;
}

QCoro::Task<std::optional<local::Row>> StudentRepository::details(QString studentId) const
{
    if (!local::powerSyncReady)
        co_return std::nullopt;
    const local::Params params {studentId};
    co_return co_await local::powerSyncDb->getOptional(
        u"SELECT first_name, last_name, current_sub_class_id, gender, date_of_birth, guardian_name, guardian_phone, "
        "guardian_email, previous_class, place_of_birth, region_of_origin, division_of_origin, photo_path, "
        "photo_thumb_path FROM student WHERE id = ?"_s,
        params);
}

QCoro::Task<QList<std::pair<QString, QString>>> StudentRepository::subClasses(QString schoolId) const
{
    const local::Params params {schoolId};
    const local::ResultSet rows = co_await local::powerSyncDb->getAll(
        u"SELECT id, name FROM sub_class WHERE school_id = ? ORDER BY name"_s, params);
    QList<std::pair<QString, QString>> classes;
    for (const local::Row& row : rows)
        classes.append({row[u"id"].toString(), row[u"name"].toString()});
    co_return classes;
}

QCoro::Task<domain::people::DateOrder> StudentRepository::dateOrder(QString schoolId) const
{
    const local::Params params {schoolId};
    const std::optional<local::Row> school = co_await local::powerSyncDb->getOptional(
        u"SELECT default_language, country FROM school WHERE id = ?"_s, params);
    if (!school)
        co_return domain::people::DateOrder::dayFirst;
    // NULL language or country reaches the rule as an empty text.
    co_return domain::people::schoolDateOrder(
        (*school)[u"default_language"_s].toString(), (*school)[u"country"_s].toString());
}

QCoro::Task<QList<GuardianConnection>> StudentRepository::guardians(QString studentId) const
{
    const local::Params params {studentId};
    // A link whose person is not on the device is left out by the inner join.
    const local::ResultSet rows = co_await local::powerSyncDb->getAll(
        u"SELECT p.full_name, p.email, p.parent_code FROM guardian_link gl JOIN person p ON p.id = "
        "gl.guardian_person_id WHERE gl.student_id = ? ORDER BY p.full_name"_s,
        params);
    QList<GuardianConnection> guardians;
    for (const local::Row& row : rows) {
        const QVariant email = row[u"email"];
        const QVariant code = row[u"parent_code"];
        guardians.append({row[u"full_name"].toString(), email.isNull() ? std::nullopt : std::optional(email.toString()),
            code.isNull() ? std::nullopt : std::optional(code.toString())});
    }
    co_return guardians;
}

state::Stream<QList<StudentView>> StudentRepository::watchStudents(QString schoolId) const
{
    // The school id is captured by value because the stream goes on using it after this call has
    // returned.
    return state::asyncMap(state::liveStream(local::powerSyncDb->watch(kStudentsQuery, {schoolId})),
        [schoolId](local::ResultSet rows) { return withFees(schoolId, std::move(rows)); });
}

state::Stream<QList<StudentView>> StudentRepository::watchStudentsForTeacher(QString schoolId, QString personId) const
{
    // The person's id is passed three times: for the class master, for the subjects held and for
    // the offering's own teacher.
    return state::asyncMap(
        state::liveStream(local::powerSyncDb->watch(kTeacherStudentsQuery, {schoolId, personId, personId, personId})),
        [schoolId](local::ResultSet rows) { return withFees(schoolId, std::move(rows)); });
}

QCoro::Task<QList<StudentView>> StudentRepository::withFees(QString schoolId, local::ResultSet rows)
{
    const finance::FeeLedgerRepository fees;
    const finance::SchoolLedgers ledgers = co_await fees.schoolLedgers(schoolId);
    const bool evidence = co_await fees.hasEvidence(schoolId);
    QList<StudentView> views;
    views.reserve(rows.size());
    for (const local::Row& row : rows) {
        // Looked up in the ledgers already loaded, so the list needs no query per pupil. With
        // three rows and two ledgers, the third pupil gets none, and statusFor decides from that
        // and the school-wide evidence flag.
        const auto ledger = ledgers.constFind(row[u"id"].toString());
        const std::optional<finance::LedgerView> own
            = ledger == ledgers.cend() ? std::nullopt : std::optional(ledger.value());
        views.append(toView(row, finance::FeeLedger::statusFor(own, evidence)));
    }
    co_return views;
}

QCoro::Task<> StudentRepository::removeFromSchool(QString studentId) const
{
    const local::Params params {studentId};
    // Status and class change in one statement, so a withdrawn pupil is not left in a class list
    // between two writes.
    co_await local::powerSyncDb->execute(
        u"UPDATE student SET status = 'withdrawn', current_sub_class_id = NULL WHERE id = ?"_s, params);
    auto withdrawing = enrolment_rows::withdraw(studentId);
    co_await withdrawing;
}

QCoro::Task<> StudentRepository::restore(QString studentId) const
{
    const local::Params student {studentId};
    // Removal cleared the class on the pupil's row, so it is found again through the enrolments. A
    // current enrolment sorts first, then the newest: with 3A from 2023 and 4A from 2024, neither
    // current, 4A is taken, but 3A wins if it is the current one. The join drops enrolments whose
    // class is gone.
    const std::optional<local::Row> enrolment = co_await local::powerSyncDb->getOptional(
        u"SELECT e.sub_class_id FROM enrolment e JOIN sub_class sc ON sc.id = e.sub_class_id WHERE e.student_id = ? "
        "ORDER BY e.is_current DESC, e.created_at DESC LIMIT 1"_s,
        student);
    // Without a usable enrolment the empty QVariant writes NULL, and the pupil returns without a
    // class.
    const local::Params params {enrolment ? (*enrolment)[u"sub_class_id"] : QVariant(), studentId};
    co_await local::powerSyncDb->execute(
        u"UPDATE student SET status = 'enrolled', current_sub_class_id = ? WHERE id = ?"_s, params);
    auto reinstating = enrolment_rows::reinstate(studentId);
    co_await reinstating;
}

// Unlike removal and restoring, this makes no enrolment_rows call.
QCoro::Task<> StudentRepository::deletePermanently(QString studentId) const
{
    const local::Params params {studentId};
    co_await local::powerSyncDb->execute(u"DELETE FROM student WHERE id = ?"_s, params);
}

} // namespace quillora::students
