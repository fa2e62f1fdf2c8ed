/*
 * Registers a staff member in three stages: check the body, settle the caller's rights and what
 * the school holds, then write the rows. The body is checked without the database, so a malformed
 * request costs no query. Rights come before the department, subject and e-mail lookups, so a
 * forbidden caller gets the same answer whether or not those exist. Making the school address may
 * already write to the school, and several inserts follow, so a failure midway is left to the
 * caller's transaction to undo.
 */
#include "service/staff_creation.h"

#include "auth/accounts.h"
#include "crypto/encoding.h"
#include "db/database.h"
#include "policy/service_rights.h"
#include "quillora_domain/staff/staff_roles.h"
#include "service/codes.h"
#include "service/school_mail.h"
#include "service/service_error.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <cmath>

namespace quillora::backend {

namespace staff = domain::staff;

namespace {

// The first entry is also the default when the body names no type, so its place in the list
// matters.
const QStringList employmentTypes {
    QStringLiteral("full_time"), QStringLiteral("part_time"), QStringLiteral("contract")};

QString trimmedText(const QJsonObject& body, const char* name)
{
    // Missing and null both read as empty text. Another kind, such as a number, is refused here
    // because `toString` would quietly turn it into empty text.
    const QJsonValue value = body.value(QLatin1String(name));
    if (!value.isUndefined() && !value.isNull() && !value.isString())
        throw ServiceError(400, "bad_request");
    return value.toString().trimmed();
}

// A list of texts, each once in its first place; a missing member is an empty list.
QStringList textList(const QJsonObject& body, const char* name)
{
    const QJsonValue value = body.value(QLatin1String(name));
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        throw ServiceError(400, "bad_request");
    QStringList out;
    for (const QJsonValue& item : value.toArray()) {
        if (!item.isString())
            throw ServiceError(400, "bad_request");
        const QString text = item.toString().trimmed();
        // Blank items and repeats are dropped, so [" a ", "a", "", "b"] gives a and b; a repeated
        // subject would otherwise be inserted twice.
        if (!text.isEmpty() && !out.contains(text))
            out << text;
    }
    return out;
}

SqlValue textOrNull(const QString& text)
{
    // An optional value left blank is stored as NULL, not as empty text.
    return text.isEmpty() ? SqlValue() : SqlValue(text.toStdString());
}

QJsonValue jsonTextOrNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

bool emailTaken(Connection& connection, const Accounts& accounts, const std::string& schoolId, const QString& email)
{
    const std::string lowered = email.toLower().toStdString();
    // Accounts are searched whatever their school; the query below looks only at people with a
    // role or an employment in this one.
    if (accounts.userByEmail(connection, Accounts::normalisedEmail(lowered)))
        return true;
    // Another member of this school's staff already goes by it.
    return connection
        .scalar("SELECT 1 FROM person p WHERE (lower(trim(p.email)) = ?1 OR lower(trim(p.school_email)) = ?1) "
                "AND (EXISTS (SELECT 1 FROM role_assignment ra WHERE ra.person_id = p.id AND ra.school_id = ?2) "
                "OR EXISTS (SELECT 1 FROM staff_employment se WHERE se.person_id = p.id AND se.school_id = ?2))",
            {lowered, schoolId})
        .has_value();
}

} // namespace

QJsonObject createStaffMember(Connection& connection, const Accounts& accounts, const std::string& mailDomain,
    const std::string& callerUserId, const QJsonObject& body)
{
    const std::string schoolId = trimmedText(body, "school_id").toStdString();
    if (schoolId.empty())
        throw ServiceError(400, "bad_request");
    const QString fullName = trimmedText(body, "full_name");
    if (fullName.size() < 2)
        throw ServiceError(400, "missing_name");
    const QString role = trimmedText(body, "role");
    // The main role stays first and an extra equal to it is skipped, so each role gets one row: A
    // with extras A and B writes two. A missing role stays as empty text for the grantable check
    // below to judge.
    QStringList roles {role};
    for (const QString& extra : textList(body, "extra_roles")) {
        if (!roles.contains(extra))
            roles << extra;
    }
    for (const QString& code : roles) {
        if (!staff::grantableRoles().contains(code))
            throw ServiceError(400, "invalid_role");
    }
    const QStringList subjectIds = textList(body, "subject_ids");
    QString employmentType = trimmedText(body, "employment_type");
    if (employmentType.isEmpty())
        employmentType = employmentTypes.first();
    if (!employmentTypes.contains(employmentType))
        throw ServiceError(400, "invalid_employment_type");
    const QString email = trimmedText(body, "email");
    static const QRegularExpression emailShape(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    if (!email.isEmpty() && !emailShape.match(email).hasMatch())
        throw ServiceError(400, "invalid_email");
    const QString phone = trimmedText(body, "phone");
    if (phone.isEmpty())
        throw ServiceError(400, "phone_required");
    const QString departmentId = trimmedText(body, "primary_department_id");
    const QJsonValue salaryValue = body.value(QLatin1String("base_salary"));
    std::optional<double> salary;
    if (!salaryValue.isUndefined() && !salaryValue.isNull()) {
        // Only a finite JSON number from 0 up is taken; the text "500" is refused. A missing or
        // null salary leaves `salary` unset, which the rights check and the INSERT keep apart from
        // 0.
        if (!salaryValue.isDouble() || !std::isfinite(salaryValue.toDouble()) || salaryValue.toDouble() < 0)
            throw ServiceError(400, "invalid_salary");
        salary = salaryValue.toDouble();
    }

    // Rights: those of the caller's own active roles in the school, whatever the body says.
    std::set<std::string> given;
    for (const QString& code : roles)
        given.insert(code.toStdString());
    const rights::Roles callerRoles = rights::rolesIn(connection, callerUserId, schoolId);
    // Passing false asks about the roles alone, so a caller who may not give them gets "forbidden"
    // even when a salary is sent as well.
    if (!rights::registersStaff(callerRoles, given, false))
        throw ServiceError(403, "forbidden");
    // Pay is refused on its own, so that the caller is told why.
    if (!rights::registersStaff(callerRoles, given, salary.has_value()))
        throw ServiceError(403, "pay_forbidden").onField("base_salary");

    QString department;
    if (!departmentId.isEmpty()) {
        // The coalesce gives a department without a name an empty text, so `std::get` below finds
        // a string and no result means only that this school has no such department.
        const auto name
            = connection.scalar("SELECT coalesce(name, '') FROM department WHERE id = ?1 AND school_id = ?2",
                {departmentId.toStdString(), schoolId});
        if (!name)
            throw ServiceError(400, "unknown_department");
        department = QString::fromStdString(std::get<std::string>(*name));
    }
    // One subject of another school refuses the whole request, just as an id that does not exist
    // does.
    for (const QString& subjectId : subjectIds) {
        if (!connection.scalar(
                "SELECT 1 FROM subject WHERE id = ?1 AND school_id = ?2", {subjectId.toStdString(), schoolId}))
            throw ServiceError(400, "unknown_subject");
    }
    if (!email.isEmpty() && emailTaken(connection, accounts, schoolId, email))
        throw ServiceError(409, "email_taken").onField("email");

    const std::string personId = randomUuid();
    // Made only after the checks, as it may give the school its short name. It is stored with the
    // person, and claimStaffRecord later hands out this address if it still fits the school's form
    // and no account holds it.
    const std::string schoolEmail
        = schoolMailAddress(connection, accounts, schoolId, fullName.toStdString(), role.toStdString(), mailDomain);
    // A missing school or a NULL code holds no string, so newStaffCode is then given an empty one.
    const auto schoolCode = connection.scalar("SELECT school_code FROM school WHERE id = ?1", {schoolId});
    const std::string staffCode = newStaffCode(connection, schoolId,
        schoolCode && std::holds_alternative<std::string>(*schoolCode) ? std::get<std::string>(*schoolCode) : "");
    // The row leaves out auth_user_id, which a claim must find NULL before it ties an account to
    // the person.
    connection
        .prepare(
            "INSERT INTO person (id, full_name, email, phone, school_email, version) VALUES (?1, ?2, ?3, ?4, ?5, 0)")
        .bindAll({personId, fullName.toStdString(), textOrNull(email), phone.toStdString(), schoolEmail})
        .run();
    // The staff code written here is what claimStaffRecord searches by. Without a salary the
    // column is NULL.
    connection
        .prepare("INSERT INTO staff_employment (school_id, person_id, employment_type, staff_code, "
                 "primary_department_id, base_salary, status, version) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'active', 0)")
        .bindAll({schoolId, personId, employmentType.toStdString(), staffCode, textOrNull(departmentId),
            salary ? SqlValue(*salary) : SqlValue()})
        .run();
    // Covers the main role too, since it is the first of `roles`.
    for (const QString& code : roles) {
        connection
            .prepare("INSERT INTO role_assignment (school_id, person_id, role, is_active, version) "
                     "VALUES (?1, ?2, ?3, 1, 0)")
            .bindAll({schoolId, personId, code.toStdString()})
            .run();
    }
    for (const QString& subjectId : subjectIds) {
        connection
            .prepare("INSERT INTO teacher_subject (school_id, person_id, subject_id, version) VALUES (?1, ?2, ?3, 0)")
            .bindAll({schoolId, personId, subjectId.toStdString()})
            .run();
    }
    // A blank e-mail or department is answered as null rather than left out, so the members are
    // the same each time; a department whose name is empty also gives null.
    return {{QLatin1String("person_id"), QString::fromStdString(personId)}, {QLatin1String("full_name"), fullName},
        {QLatin1String("staff_code"), QString::fromStdString(staffCode)},
        {QLatin1String("school_email"), QString::fromStdString(schoolEmail)},
        {QLatin1String("personal_email"), jsonTextOrNull(email)}, {QLatin1String("phone"), phone},
        {QLatin1String("department"), jsonTextOrNull(department)}};
}

} // namespace quillora::backend
