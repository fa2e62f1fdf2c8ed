// admit_application: the office admits an application, making the pupil's record with its code.
#include "crypto/encoding.h"
#include "db/database.h"
#include "enrolment/current_enrolment.h"
#include "policy/policy.h"
#include "policy/service_rights.h"
#include "quillora_domain/people/gender.h"
#include "rest/pg_error.h"
#include "rpc/rpc_registry.h"
#include "service/codes.h"

#include <QDate>

namespace quillora::backend {

namespace {

// The columns the application hands on to the pupil's record, in the order of both tables' lists.
constexpr const char* carried = "first_name, last_name, gender, date_of_birth, guardian_name, guardian_phone, "
                                "guardian_email, previous_class, place_of_birth, region_of_origin, division_of_origin";

std::optional<std::string> textOf(const std::optional<SqlValue>& value)
{
    if (value && std::holds_alternative<std::string>(*value))
        return std::get<std::string>(*value);
    return std::nullopt;
}

// Creates the pupil of an open application and closes it as accepted, in the caller's transaction; a second call
// for an accepted application answers its pupil again and creates nothing. Only the admitting roles of the
// application's own school may call it: anybody else learns nothing, not even whether the application exists.
RpcResult admitApplication(RpcCall& call)
{
    const std::string id = call.arguments.value(QLatin1String("p_application")).toString().toStdString();
    Connection& connection = call.connection;
    const auto school = textOf(connection.scalar("SELECT school_id FROM admission_application WHERE id = ?1", {id}));
    const bool admits = school && call.caller.signedIn()
        && rights::admitsApplications(rights::rolesIn(connection, call.caller.uid, *school));
    if (!admits)
        throw PgError("42501", "permission denied for function admit_application");

    const auto status = textOf(
        connection.scalar("SELECT coalesce(status, 'submitted') FROM admission_application WHERE id = ?1", {id}));
    if (status == "accepted") {
        const auto pupil = textOf(connection.scalar(
            "SELECT s.id FROM admission_application a JOIN student s ON s.id = a.student_id WHERE a.id = ?1", {id}));
        if (pupil)
            return QJsonValue(QString::fromStdString(*pupil));
    }
    if (status != "draft" && status != "submitted" && status != "under_review" && status != "offered"
        && status != "accepted")
        throw PgError("P0001", "application_not_open");

    const std::string pupil = randomUuid();
    const std::string code = newStudentCode(connection, *school);
    // The class applied for counts only when it is one of the school's own.
    connection
        .prepare(std::string("INSERT INTO student (id, school_id, status, enrolment_year, student_code, "
                             "current_sub_class_id, version, ")
            + carried + ") SELECT ?1, a.school_id, 'enrolled', ?2, ?3, "
            + "(SELECT sc.id FROM sub_class sc WHERE sc.id = a.applied_sub_class_id AND sc.school_id = a.school_id), "
              "0, "
            + carried + " FROM admission_application a WHERE a.id = ?4")
        .bindAll({pupil, SqlValue(std::int64_t(QDate::currentDate().year())), code, id})
        .run();
    enrolFromCurrentClass(connection, pupil);
    // The pupil's gender as the school's rows keep it, whatever word the application holds.
    if (const auto gender = textOf(connection.scalar("SELECT gender FROM student WHERE id = ?1", {pupil})))
        if (const auto stored = domain::people::storedGenderOf(QString::fromStdString(*gender)))
            connection.prepare("UPDATE student SET gender = ?2 WHERE id = ?1")
                .bindAll({pupil, stored->toStdString()})
                .run();
    connection.prepare("UPDATE admission_application SET status = 'accepted', student_id = ?1 WHERE id = ?2")
        .bindAll({pupil, id})
        .run();
    return QJsonValue(QString::fromStdString(pupil));
}

} // namespace

void registerAdmissionProcedures(RpcRegistry& registry)
{
    registry.add({"admit_application", {"p_application"}, {"p_application"}, true, &admitApplication});
}

} // namespace quillora::backend
