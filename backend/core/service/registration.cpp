/*
 * Turns the metadata of a fresh account into the rows its kind needs: a school with its people, a
 * parent's person row, or an organisation. completeRegistration picks the kind, a register
 * function checks the fields and writes the rows, and the ids it returns are saved in the
 * account's app metadata. answerFor then builds the reply from those ids, for a first call and for
 * a repeated one alike. No transaction is opened here, so undoing a half-written registration is
 * up to the caller's.
 */
#include "service/registration.h"

#include "auth/accounts.h"
#include "crypto/encoding.h"
#include "db/database.h"
#include "http/http_util.h"
#include "policy/messaging_rules.h"
#include "service/codes.h"
#include "service/login_lookup.h"
#include "service/service_error.h"

#include <QDate>

namespace quillora::backend {

namespace {

// The app metadata entry that marks a registration as done. Accounts already completed are
// recognised by this name, so changing it would register them a second time.
constexpr const char* registrationKey = "registration";

QString q(const std::string& value)
{
    return QString::fromStdString(value);
}

// A missing field and one that is not a string both come out as an empty string, so callers test
// for emptiness alone.
std::string member(const QJsonObject& object, const char* name)
{
    return object.value(QLatin1String(name)).toString().trimmed().toStdString();
}

// A switch sent as a JSON truth value or as its text.
bool flag(const QJsonObject& object, const char* name)
{
    // A number is neither form: 1 has no text value here and counts as false, as does a missing
    // field.
    const QJsonValue value = object.value(QLatin1String(name));
    return value.isBool() ? value.toBool() : value.toString().trimmed().toLower() == QLatin1String("true");
}

// Reads one text column by key. An empty key, no row and a null column all give an empty string;
// answerFor relies on this for schools that have no separate principal.
std::string textOr(Connection& connection, const std::string& sql, const std::string& key)
{
    if (key.empty())
        return {};
    const auto value = connection.scalar(sql, {key});
    return value && std::holds_alternative<std::string>(*value) ? std::get<std::string>(*value) : std::string();
}

std::string today()
{
    return QDate::currentDate().toString(Qt::ISODate).toStdString();
}

// The user's person row, made when there is none.
std::string personOf(Connection& connection, const UserRecord& user, const std::string& fullName)
{
    // An existing row is reused as it stands: the name and e-mail of this registration do not
    // overwrite it.
    if (const auto existing = connection.scalar("SELECT id FROM person WHERE auth_user_id = ?1", {user.id}))
        return std::get<std::string>(*existing);
    const std::string id = randomUuid();
    connection.prepare("INSERT INTO person (id, auth_user_id, full_name, email) VALUES (?1, ?2, ?3, ?4)")
        .bindAll({id, user.id, fullName, user.email})
        .run();
    return id;
}

// Adds an active role under a new id without looking for an existing one, so a caller should ask
// for each role once per person.
void assignRole(Connection& connection, const std::string& schoolId, const std::string& personId, const char* role)
{
    connection
        .prepare("INSERT INTO role_assignment (id, school_id, person_id, role, is_active) VALUES (?1, ?2, ?3, ?4, 1)")
        .bindAll({randomUuid(), schoolId, personId, std::string(role)})
        .run();
}

// Makes the active employment record, starting today by the server's local date, and returns the
// new staff code stored in it.
std::string employ(Connection& connection, const std::string& schoolId, const std::string& schoolCode,
    const std::string& personId, const char* jobTitle)
{
    const std::string staffCode = newStaffCode(connection, schoolId, schoolCode);
    connection
        .prepare("INSERT INTO staff_employment (id, school_id, person_id, job_title, staff_code, start_date, status) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'active')")
        .bindAll({randomUuid(), schoolId, personId, std::string(jobTitle), staffCode, today()})
        .run();
    return staffCode;
}

// The lowest rowid picks the earliest record when a person has several at the school. An empty
// person id gives an empty code.
std::string staffCodeOf(Connection& connection, const std::string& schoolId, const std::string& personId)
{
    if (personId.empty())
        return {};
    const auto code = connection.scalar(
        "SELECT staff_code FROM staff_employment WHERE school_id = ?1 AND person_id = ?2 ORDER BY rowid LIMIT 1",
        {schoolId, personId});
    return code && std::holds_alternative<std::string>(*code) ? std::get<std::string>(*code) : std::string();
}

// Writes the school and its first people, and returns the ids for the account's metadata. The
// input checks all come before the first insert, so bad metadata is refused with nothing written.
QJsonObject registerSchool(Connection& connection, const UserRecord& user, const std::string& fullName)
{
    const QJsonObject& data = user.userMetadata;
    const std::string schoolName = member(data, "school_name");
    const std::string role = member(data, "school_role").empty() ? "principal" : member(data, "school_role");
    if (QString::fromStdString(schoolName).size() < 2)
        throw ServiceError(400, "missing_school_name");
    if (role != "principal" && role != "proprietor")
        throw ServiceError(400, "invalid_school_role");
    // Only a proprietor can name somebody else as principal, and does so unless also_principal is
    // true. A principal who registers is never split, whatever the switch says.
    const bool separatePrincipal = role == "proprietor" && !flag(data, "also_principal");
    const std::string principalName = separatePrincipal ? member(data, "principal_name") : fullName;
    const std::string principalEmail = separatePrincipal ? member(data, "principal_email") : std::string();
    // Lengths are taken on the QString, so they count UTF-16 units and not bytes: a lone "É" is
    // two bytes in UTF-8 but has size 1 and is refused.
    if (separatePrincipal
        && (QString::fromStdString(principalName).size() < 2 || principalEmail.find('@') == std::string::npos))
        throw ServiceError(400, "missing_principal");

    const std::string schoolId = randomUuid();
    const std::string schoolCode = newSchoolCode(connection);
    // owner_name stays null unless a proprietor registers. The school's e-mail is that of the
    // registering account, even when the principal is another person.
    connection
        .prepare("INSERT INTO school (id, name, school_code, is_active, verification_status, owner_name, "
                 "principal_name, email) VALUES (?1, ?2, ?3, 1, 'unverified', ?4, ?5, ?6)")
        .bindAll({schoolId, schoolName, schoolCode, role == "proprietor" ? SqlValue(fullName) : SqlValue(),
            principalName, user.email})
        .run();

    messaging_rules::keepDefaultGroups(connection, schoolId);
    const std::string personId = personOf(connection, user, fullName);
    assignRole(connection, schoolId, personId, role.c_str());
    // A proprietor who also runs the school gets two roles but a single employment record, titled
    // "Proprietor", and so a single staff code.
    if (role == "proprietor" && !separatePrincipal)
        assignRole(connection, schoolId, personId, "principal");
    employ(connection, schoolId, schoolCode, personId, role == "proprietor" ? "Proprietor" : "Principal");

    QJsonObject record {{QLatin1String("kind"), QLatin1String("school")}, {QLatin1String("school_id"), q(schoolId)},
        {QLatin1String("person_id"), q(personId)}};
    if (separatePrincipal) {
        // This person has no auth_user_id, as no account belongs to it yet. The given e-mail fills
        // both email and school_email, and the latter keeps schoolMailAddress from handing the
        // same address to somebody else.
        const std::string principalId = randomUuid();
        connection.prepare("INSERT INTO person (id, full_name, email, school_email) VALUES (?1, ?2, ?3, ?3)")
            .bindAll({principalId, principalName, principalEmail})
            .run();
        assignRole(connection, schoolId, principalId, "principal");
        employ(connection, schoolId, schoolCode, principalId, "Principal");
        // Set only for a separate principal. Without it answerFor finds an empty id and leaves the
        // principal's code, name and e-mail empty.
        record.insert(QLatin1String("principal_person_id"), q(principalId));
    }
    return record;
}

// Fills in the parent's person row, which may have existed before. A phone or parent code already
// on it is kept, so codes given out earlier stay valid.
QJsonObject registerParent(Connection& connection, const UserRecord& user, const std::string& fullName)
{
    const std::string personId = personOf(connection, user, fullName);
    const std::string phone = member(user.userMetadata, "parent_phone");
    // A phone another account signs in with stays that account's: the new one is left without it.
    if (!phone.empty() && !phoneSignsInAnotherAccount(connection, phone, user.id))
        connection.prepare("UPDATE person SET phone = coalesce(phone, ?2) WHERE id = ?1")
            .bindAll({personId, phone})
            .run();
    // The new code is drawn before the statement runs and simply goes unused when the row already
    // has one.
    connection.prepare("UPDATE person SET parent_code = ?2 WHERE id = ?1 AND parent_code IS NULL")
        .bindAll({personId, newParentCode(connection)})
        .run();
    return {{QLatin1String("kind"), QLatin1String("parent")}, {QLatin1String("person_id"), q(personId)}};
}

// Stores the organisation as pending. Without org_name it takes the registering person's name, and
// without org_type it becomes a "company"; the registration number and location may be empty.
QJsonObject registerOrganization(Connection& connection, const UserRecord& user, const std::string& fullName)
{
    const QJsonObject& data = user.userMetadata;
    const std::string name = member(data, "org_name").empty() ? fullName : member(data, "org_name");
    const std::string id = randomUuid();
    connection
        .prepare("INSERT INTO organization (id, auth_user_id, name, type, org_code, status, registration_number, "
                 "location, contact_email) VALUES (?1, ?2, ?3, ?4, ?5, 'pending', ?6, ?7, ?8)")
        .bindAll({id, user.id, name, member(data, "org_type").empty() ? "company" : member(data, "org_type"),
            newOrganizationCode(connection), member(data, "org_reg"), member(data, "org_location"), user.email})
        .run();
    return {{QLatin1String("kind"), QLatin1String("organization")}, {QLatin1String("organization_id"), q(id)}};
}

// The answer, read back from the records a completion made.
QJsonObject answerFor(Connection& connection, const QJsonObject& record, bool created)
{
    // Codes, names and statuses are read from the tables and not from the record, so a repeated
    // call shows their present values, such as a verification status that has changed since.
    const std::string kind = member(record, "kind");
    QJsonObject answer {{QLatin1String("account_kind"), q(kind)}, {QLatin1String("created"), created}};
    if (kind == "school") {
        const std::string schoolId = member(record, "school_id");
        const std::string personId = member(record, "person_id");
        const std::string principalId = member(record, "principal_person_id");
        answer.insert(QLatin1String("school_id"), q(schoolId));
        answer.insert(QLatin1String("school_code"),
            q(textOr(connection, "SELECT school_code FROM school WHERE id = ?1", schoolId)));
        answer.insert(
            QLatin1String("school_name"), q(textOr(connection, "SELECT name FROM school WHERE id = ?1", schoolId)));
        answer.insert(QLatin1String("verification_status"),
            q(textOr(connection, "SELECT verification_status FROM school WHERE id = ?1", schoolId)));
        answer.insert(QLatin1String("staff_code"), q(staffCodeOf(connection, schoolId, personId)));
        // The principal's handover: only when the principal is somebody else, who still has to sign up.
        answer.insert(QLatin1String("principal_staff_code"), q(staffCodeOf(connection, schoolId, principalId)));
        answer.insert(QLatin1String("principal_name"),
            q(textOr(connection, "SELECT full_name FROM person WHERE id = ?1", principalId)));
        answer.insert(QLatin1String("principal_email"),
            q(textOr(connection, "SELECT email FROM person WHERE id = ?1", principalId)));
    } else if (kind == "parent") {
        const std::string personId = member(record, "person_id");
        answer.insert(QLatin1String("person_id"), q(personId));
        answer.insert(QLatin1String("parent_code"),
            q(textOr(connection, "SELECT parent_code FROM person WHERE id = ?1", personId)));
    } else if (kind == "organization") {
        const std::string id = member(record, "organization_id");
        answer.insert(QLatin1String("organization_id"), q(id));
        answer.insert(
            QLatin1String("org_code"), q(textOr(connection, "SELECT org_code FROM organization WHERE id = ?1", id)));
        answer.insert(
            QLatin1String("status"), q(textOr(connection, "SELECT status FROM organization WHERE id = ?1", id)));
    }
    return answer;
}

} // namespace

QJsonObject completeRegistration(Connection& connection, const Accounts& accounts, const std::string& userId)
{
    // The account is read through the caller's connection, so the check for a finished
    // registration and the save at the end belong to the same transaction if the caller holds one.
    auto user = accounts.userById(connection, userId);
    if (!user)
        throw ServiceError(401, "not_signed_in");
    // Must come before the metadata is looked at: the sign-up fields stay on the account after
    // completion, and without this check a second call would create everything again.
    const QJsonValue done = user->appMetadata.value(QLatin1String(registrationKey));
    if (done.isObject())
        return answerFor(connection, done.toObject(), false);

    const std::string kind = member(user->userMetadata, "account_kind");
    std::string fullName = member(user->userMetadata, "full_name");
    if (fullName.empty())
        fullName = user->email.substr(0, user->email.find('@'));
    QJsonObject record;
    if (kind == "school")
        record = registerSchool(connection, *user, fullName);
    else if (kind == "parent")
        record = registerParent(connection, *user, fullName);
    else if (kind == "organization")
        record = registerOrganization(connection, *user, fullName);
    else
        throw ServiceError(400, "nothing_to_complete");
    record.insert(QLatin1String("completed_at"), q(isoNow()));
    // Saved only after the rows are written. If a step above throws, the account stays unmarked
    // and a later call starts afresh, which is why the rows must be rolled back with it.
    user->appMetadata.insert(QLatin1String(registrationKey), record);
    user->updatedAt = isoNow();
    accounts.saveUser(connection, *user);
    return answerFor(connection, record, true);
}

} // namespace quillora::backend
