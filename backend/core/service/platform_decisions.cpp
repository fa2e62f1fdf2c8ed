/*
 * Applies a platform operator's decision on a school: verify, reject or revoke. platformOperatorOf
 * first reduces a user's roles to the strongest one, and decideSchool takes that operator, checks
 * right, school and reason, and changes the school row. Each decision then also leaves a
 * verification event and an audit entry. Everything runs on the connection passed in and no
 * transaction is opened here, so keeping the three writes together is up to the caller.
 */
#include "service/platform_decisions.h"

#include "auth/accounts.h"
#include "catalog/catalog.h"
#include "crypto/encoding.h"
#include "db/database.h"
#include "http/http_util.h"
#include "service/school_mail.h"
#include "service/service_error.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <set>

namespace quillora::backend {

namespace {

std::string decisionText(const std::optional<SqlValue>& value)
{
    // A missing row, a NULL and a value that is not text all come out as an empty string.
    return value && std::holds_alternative<std::string>(*value) ? std::get<std::string>(*value) : std::string();
}

std::string trimmedText(const std::string& text)
{
    return QString::fromStdString(text).trimmed().toStdString();
}

void writeAudit(Connection& connection, const PlatformOperator& caller, const std::string& action,
    const std::string& entity, const std::string& entityId, const std::optional<std::string>& schoolId,
    const std::string& summary)
{
    // An absent school and an empty person id are stored as NULL, not as empty text.
    connection
        .prepare("INSERT INTO audit_log (id, school_id, actor_person_id, actor_auth_uid, action, entity, entity_id, "
                 "summary, metadata, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)")
        .bindAll({randomUuid(), schoolId ? SqlValue(*schoolId) : SqlValue(),
            caller.personId.empty() ? SqlValue() : SqlValue(caller.personId), caller.uid, action, entity, entityId,
            summary, std::string(R"({"platform_role":")") + caller.role + "\"}", isoNow()})
        .run();
}

// The next free school number: one more than the largest number held, six digits at least.
std::string nextSchoolNumber(Connection& connection)
{
    std::int64_t largest = 0;
    Statement numbers = connection.prepare("SELECT school_number FROM school WHERE school_number IS NOT NULL");
    while (numbers.step()) {
        // Numbers are stored as text, so they are compared as integers; text that does not parse
        // is passed over. A largest value of "000041" gives "000042", no numbers at all give
        // "000001", and "999999" grows to "1000000".
        bool ok = false;
        const qlonglong value = QString::fromStdString(numbers.text(0)).toLongLong(&ok);
        if (ok && value > largest)
            largest = value;
    }
    return QStringLiteral("%1").arg(largest + 1, 6, 10, QLatin1Char('0')).toStdString();
}

// The school's own domain: its short name (else its name, else its code, as letters and digits) under the mail
// domain.
std::string schoolDomainOf(Connection& connection, const std::string& schoolId, const std::string& mailDomain)
{
    std::string part;
    // A column name cannot be bound as a parameter, so it is joined into the query; it comes only
    // from this fixed list. The first column that yields a usable part wins, and "school" stands
    // in when none does.
    for (const char* column : {"short_name", "name", "school_code"}) {
        part = mailPart(
            decisionText(connection.scalar(std::string("SELECT ") + column + " FROM school WHERE id = ?1", {schoolId})),
            8);
        if (!part.empty())
            break;
    }
    return (part.empty() ? std::string("school") : part) + "." + mailDomain;
}

void recordVerificationEvent(Connection& connection, const PlatformOperator& caller, const std::string& schoolId,
    const char* event, const std::string& note)
{
    connection
        .prepare("INSERT INTO school_verification_event (id, school_id, event, actor_person_id, note, created_at) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .bindAll({randomUuid(), schoolId, std::string(event),
            caller.personId.empty() ? SqlValue() : SqlValue(caller.personId),
            note.empty() ? SqlValue() : SqlValue(note), isoNow()})
        .run();
}

} // namespace

PlatformOperator platformOperatorOf(Connection& connection, const std::string& uid)
{
    PlatformOperator caller;
    caller.uid = uid;
    int rank = 3;
    Statement roles = connection.prepare(
        "SELECT p.id, pu.role FROM person p JOIN platform_user pu ON pu.person_id = p.id WHERE p.auth_user_id = ?1");
    roles.bind(1, uid);
    while (roles.step()) {
        const std::string role = roles.text(1);
        const int roleRank = role == "super_admin" ? 0 : role == "platform_admin" ? 1 : role == "monitor" ? 2 : 3;
        // Lower ranks are stronger, so someone who is both monitor and platform_admin becomes
        // platform_admin in either row order. An unknown role ranks 3, never beats the starting
        // value and leaves person and role unset.
        if (roleRank < rank) {
            rank = roleRank;
            caller.personId = roles.text(0);
            caller.role = role;
        }
    }
    return caller;
}

void decideSchool(Connection& connection, const PlatformOperator& caller, SchoolDecision decision,
    const std::string& schoolId, const std::string& reason, const std::string& mailDomain)
{
    // The right is checked before the school is looked up, so a caller without it cannot tell
    // which ids exist.
    if (!caller.reviews())
        throw ServiceError(403, "forbidden");
    const std::string name = decisionText(connection.scalar("SELECT name FROM school WHERE id = ?1", {schoolId}));
    // Existence needs its own query, because the name above is empty both for a missing school and
    // for one without a name.
    if (schoolId.empty() || !connection.scalar("SELECT 1 FROM school WHERE id = ?1", {schoolId}))
        throw ServiceError(404, "unknown_school");
    const std::string note = trimmedText(reason);
    if (decision != SchoolDecision::verify && note.empty())
        throw ServiceError(400, "missing_reason").onField("reason");
    const std::string now = isoNow();
    switch (decision) {
    case SchoolDecision::verify:
        // COALESCE keeps a number and domain the school already has, so verifying it again does
        // not change them; the new values are worked out each time regardless. The number is read
        // first and stored afterwards, so both steps belong in one write transaction if two
        // schools are not to receive the same one.
        connection
            .prepare("UPDATE school SET verification_status = 'verified', verified_at = ?2, verified_by = ?3, "
                     "rejection_reason = NULL, school_number = COALESCE(school_number, ?4), "
                     "domain = COALESCE(domain, ?5), updated_at = ?2 WHERE id = ?1")
            .bindAll({schoolId, now, caller.personId.empty() ? SqlValue() : SqlValue(caller.personId),
                nextSchoolNumber(connection), schoolDomainOf(connection, schoolId, mailDomain)})
            .run();
        recordVerificationEvent(connection, caller, schoolId, "verified", {});
        writeAudit(connection, caller, "school.verify", "school", schoolId, schoolId, name);
        break;
    case SchoolDecision::reject:
        connection
            .prepare("UPDATE school SET verification_status = 'rejected', rejection_reason = ?2, updated_at = ?3 "
                     "WHERE id = ?1")
            .bindAll({schoolId, note, now})
            .run();
        recordVerificationEvent(connection, caller, schoolId, "rejected", note);
        writeAudit(connection, caller, "school.reject", "school", schoolId, schoolId, note);
        break;
    case SchoolDecision::revoke:
        // The school number and domain stay in place, and a later verification finds and keeps
        // them. The reason goes to the event and the audit entry, not to the school row.
        connection
            .prepare("UPDATE school SET verification_status = 'unverified', verified_at = NULL, verified_by = NULL, "
                     "updated_at = ?2 WHERE id = ?1")
            .bindAll({schoolId, now})
            .run();
        recordVerificationEvent(connection, caller, schoolId, "revoked", note);
        writeAudit(connection, caller, "school.revoke", "school", schoolId, schoolId, note);
        break;
    }
}

} // namespace quillora::backend
