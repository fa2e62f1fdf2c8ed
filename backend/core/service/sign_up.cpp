/*
 * Opens accounts for people whom a school has on record and for the head of a new school. The two
 * claims follow one path: fold the typed code, find the record, compare the phone or date of birth
 * with the recorded one, choose an address, create the account and write its id into the record.
 * ClaimTries holds the wrong answers per record; it is asked before the comparison and cleared on
 * success. A school's sign-up stores its answers as account metadata and then completes the
 * registration from the account. Some refusals come after the account is made, so undoing it rests
 * on the caller's transaction.
 */
#include "service/sign_up.h"

#include "auth/accounts.h"
#include "auth/auth_error.h"
#include "crypto/jwt.h"
#include "db/database.h"
#include "quillora_domain/people/birth_date.h"
#include "service/claim_tries.h"
#include "service/identifier_text.h"
#include "service/login_lookup.h"
#include "service/registration.h"
#include "service/school_mail.h"
#include "service/service_error.h"

#include <QDate>
#include <QJsonDocument>
#include <QString>

namespace quillora::backend {

namespace {

std::string trimmed(const std::string& text)
{
    return QString::fromStdString(text).trimmed().toStdString();
}

std::string textAt(Statement& row, int column)
{
    // NULL reads as empty text, so the callers' `empty()` checks cover a missing value as well as
    // a blank one.
    return row.isNull(column) ? std::string() : row.text(column);
}

// A sign-in code that names no record: "unknown_school" when its first part is no school's code.
[[noreturn]] void unknownCode(Connection& connection, const std::string& code, const char* unknownRecord)
{
    // Without a hyphen `find` gives npos and the whole code is looked up: "ABC-12" asks for school
    // "ABC", and "ABC" asks for itself.
    const std::string schoolCode = code.substr(0, code.find('-'));
    if (!connection.scalar("SELECT 1 FROM school WHERE upper(school_code) = ?1", {schoolCode}))
        throw ServiceError(404, "unknown_school");
    throw ServiceError(404, unknownRecord);
}

UserRecord newAccount(Connection& connection, const Accounts& accounts, const std::string& email,
    const std::string& passwordHash, const QJsonObject& metadata)
{
    try {
        // An AuthError of any cause is answered as email_in_use; other exceptions pass through to
        // the caller.
        return accounts.createUser(connection, email, passwordHash, metadata, true);
    } catch (const AuthError&) {
        throw ServiceError(409, "email_in_use");
    }
}

// The order in which the school writes dates: a pupil types their date of birth as the school does.
domain::people::DateOrder schoolDateOrder(Connection& connection, const std::string& schoolId)
{
    Statement school = connection.prepare("SELECT default_language, country FROM school WHERE id = ?1");
    school.bind(1, schoolId);
    // A school that is not found still gives an order, so the reading of dates can go on.
    if (!school.step())
        return domain::people::DateOrder::dayFirst;
    return domain::people::schoolDateOrder(
        QString::fromStdString(textAt(school, 0)), QString::fromStdString(textAt(school, 1)));
}

// The day a date of birth names: the ISO form ("2011-04-09", also "2011-04-09T00:00:00"), or a form a person
// writes ("09/04/2011", "9 avril 2011") in the school's order; invalid when it names none.
QDate dayOf(const std::string& text, domain::people::DateOrder order)
{
    return domain::people::readBirthDate(QString::fromStdString(text), order).value_or(QDate());
}

// The sign-in address of a claim: the one the record already gives (as registration hands it out) while no account
// holds it, else a new one from the school's address form.
// Only an address of the school's own form is taken, so that a record cannot claim another school's address.
template <typename Make>
std::string addressFor(Connection& connection, const Accounts& accounts, const std::string& schoolId,
    const std::string& mailDomain, const std::string& recorded, Make&& make)
{
    // Lowered first, because this same text is tested against the school's form, looked up among
    // the accounts and then returned as the sign-in address.
    const std::string address = QString::fromStdString(recorded).toLower().toStdString();
    if (isSchoolAddress(connection, schoolId, address, mailDomain) && !accounts.userByEmail(connection, address))
        return address;
    // Called only when the recorded address cannot be used, since making one may also give the
    // school its short name.
    return make();
}

QJsonObject nameOnly(const std::string& fullName)
{
    return {{QLatin1String("full_name"), QString::fromStdString(fullName)}};
}

} // namespace

std::string claimStaffRecord(Connection& connection, const Accounts& accounts, const std::string& mailDomain,
    const ClaimTries& tries, const std::string& staffCode, const std::string& phone, const std::string& passwordHash)
{
    // The query only trims and upper-cases the stored code, so the typed one has to be folded to
    // that form before it can match.
    const std::string code = foldedIdentifier(staffCode);
    if (code.empty())
        throw ServiceError(400, "bad_staff_code");
    // No school is passed in: the code alone picks the row, and the school is read from it.
    Statement found = connection.prepare(
        "SELECT se.school_id, se.person_id, se.job_title, p.full_name, p.phone, p.auth_user_id, p.school_email "
        "FROM staff_employment se JOIN person p ON p.id = se.person_id WHERE upper(trim(se.staff_code)) = ?1 LIMIT 1");
    found.bind(1, code);
    if (!found.step())
        unknownCode(connection, code, "unknown_staff");
    const std::string schoolId = found.text(0);
    const std::string personId = found.text(1);
    const std::string jobTitle = textAt(found, 2);
    const std::string fullName = textAt(found, 3);
    const std::string recordedPhone = trimmed(textAt(found, 4));
    const std::string recordedEmail = trimmed(textAt(found, 6));
    // Refused before any phone is compared, so a record that already has an account uses up no
    // try.
    if (!found.isNull(5))
        throw ServiceError(409, "already_registered");
    if (recordedPhone.empty())
        throw ServiceError(409, "phone_not_on_record");
    // A blank answer is refused as missing rather than wrong, so it is not counted against the
    // record.
    if (trimmed(phone).empty())
        throw ServiceError(400, "phone_required");
    // Keyed by person, so two employments of one person share a count; the prefix keeps it apart
    // from the pupils' "student:" records.
    const std::string record = "staff:" + personId;
    // Asked before the comparison, so once the record has taken its wrong answers even the right
    // phone is refused.
    tries.requireOpen(connection, record, unixNow());
    // What is thrown is the exception countWrong hands back, so the refusal and its counting go
    // together.
    if (!samePhoneNumber(recordedPhone, phone))
        throw tries.countWrong(connection, record, unixNow(), ServiceError(403, "phone_mismatch"));
    // The record's phone becomes a sign-in phone: not while another account signs in with it.
    if (phoneSignsInAnotherAccount(connection, recordedPhone, {}))
        throw ServiceError(409, "phone_in_use");

    // A record without a job title gets "staff" as its role part: Amadou Bello becomes
    // "amadoubello.staff@…".
    const std::string email = addressFor(connection, accounts, schoolId, mailDomain, recordedEmail, [&] {
        return schoolMailAddress(
            connection, accounts, schoolId, fullName, jobTitle.empty() ? "staff" : jobTitle, mailDomain);
    });
    const UserRecord user = newAccount(connection, accounts, email, passwordHash, nameOnly(fullName));
    // The `IS NULL` condition repeats the earlier check inside the write. If the record has gained
    // an account meanwhile, no row changes and the claim is refused. The address is saved too, so
    // the record shows the one the account signs in with.
    connection.prepare("UPDATE person SET auth_user_id = ?2, school_email = ?3 WHERE id = ?1 AND auth_user_id IS NULL")
        .bindAll({personId, user.id, email})
        .run();
    // The count is that of the UPDATE just run, so no other write may come between the two.
    if (connection.changes() != 1)
        throw ServiceError(409, "already_registered");
    // Left until the record is tied to its account, so a claim refused on the way does not clear
    // the count.
    tries.forget(connection, record);
    return email;
}

std::string claimStudentRecord(Connection& connection, const Accounts& accounts, const std::string& mailDomain,
    const ClaimTries& tries, const std::string& studentCode, const std::string& dateOfBirth,
    const std::string& passwordHash)
{
    const std::string code = foldedIdentifier(studentCode);
    if (code.empty())
        throw ServiceError(400, "missing_codes");
    Statement found = connection.prepare("SELECT id, school_id, first_name, last_name, date_of_birth, auth_user_id, "
                                         "school_email FROM student WHERE upper(trim(student_code)) = ?1 LIMIT 1");
    found.bind(1, code);
    if (!found.step())
        unknownCode(connection, code, "unknown_student");
    const std::string studentId = found.text(0);
    const std::string schoolId = found.text(1);
    // A missing first or last name leaves a space at one end, which the trimming takes off: NULL
    // and "Bello" give "Bello".
    const std::string fullName = trimmed(textAt(found, 2) + " " + textAt(found, 3));
    const std::string recordedBirth = trimmed(textAt(found, 4));
    const std::string recordedEmail = trimmed(textAt(found, 6));
    if (!found.isNull(5))
        throw ServiceError(409, "already_claimed");
    if (recordedBirth.empty())
        throw ServiceError(409, "dob_not_on_record");
    if (trimmed(dateOfBirth).empty())
        throw ServiceError(400, "dob_required");
    const std::string record = "student:" + studentId;
    tries.requireOpen(connection, record, unixNow());
    // Both dates are read in the same order: in a day-first school a typed "09/04/2011" matches a
    // recorded "2011-04-09", while read month first it would be 4 September and fail.
    const domain::people::DateOrder order = schoolDateOrder(connection, schoolId);
    const QDate typed = dayOf(dateOfBirth, order);
    // Two invalid QDates compare equal, so without the `isValid` test an unreadable answer would
    // match an unreadable record.
    if (!typed.isValid() || typed != dayOf(recordedBirth, order))
        throw tries.countWrong(connection, record, unixNow(), ServiceError(403, "dob_mismatch"));

    const std::string email = addressFor(connection, accounts, schoolId, mailDomain, recordedEmail,
        [&] { return schoolMailAddress(connection, accounts, schoolId, fullName, "student", mailDomain); });
    const UserRecord user = newAccount(connection, accounts, email, passwordHash, nameOnly(fullName));
    // As for staff, the condition lets only a record still without an account be tied to the new
    // one.
    connection.prepare("UPDATE student SET auth_user_id = ?2, school_email = ?3 WHERE id = ?1 AND auth_user_id IS NULL")
        .bindAll({studentId, user.id, email})
        .run();
    if (connection.changes() != 1)
        throw ServiceError(409, "already_claimed");
    tries.forget(connection, record);
    return email;
}

std::string registerSchoolAccount(
    Connection& connection, const Accounts& accounts, const QJsonObject& body, const std::string& passwordHash)
{
    const std::string email = Accounts::normalisedEmail(trimmed(textMember(body, "email")));
    // Only the shape is checked, around the first '@': "a@b" passes, while "@b", "a@" and an
    // address with a blank inside are refused.
    const auto at = email.find('@');
    if (at == std::string::npos || at == 0 || at + 1 == email.size()
        || email.find_first_of(" \t\r\n") != std::string::npos)
        throw ServiceError(400, "invalid_email");
    const std::string fullName = trimmed(textMember(body, "full_name"));
    // Counted on the QString, not on UTF-8 bytes: "é" takes two bytes but is one character, so it
    // is still too short.
    if (QString::fromStdString(fullName).size() < 2)
        throw ServiceError(400, "missing_name");
    // Only what the registration reads goes into the account's metadata.
    QJsonObject metadata {{QLatin1String("account_kind"), QLatin1String("school")},
        {QLatin1String("full_name"), QString::fromStdString(fullName)}};
    // Blank answers are left out, so the metadata has no empty text under these keys.
    for (const char* key : {"school_name", "school_role", "principal_name", "principal_email"}) {
        const std::string value = trimmed(textMember(body, key));
        if (!value.empty())
            metadata.insert(QLatin1String(key), QString::fromStdString(value));
    }
    const QJsonValue alsoPrincipal = body.value(QLatin1String("also_principal"));
    // Only a JSON boolean is kept; the text "true" or the number 1 leaves the key out.
    if (alsoPrincipal.isBool())
        metadata.insert(QLatin1String("also_principal"), alsoPrincipal.toBool());
    const UserRecord user = newAccount(connection, accounts, email, passwordHash, metadata);
    // It is given only the account's id, so the answers of the sign-up reach it through the
    // metadata stored just before. Its refusals therefore come when the account already exists.
    completeRegistration(connection, accounts, user.id);
    return user.email;
}

bool parentPhoneInUse(Connection& connection, const std::string& phone)
{
    if (trimmed(phone).empty())
        return false;
    // A phone typed at sign-up proves nothing: only the number a parent's account proved it holds is theirs, so
    // that a stranger's sign-up with a guardian's phone keeps nobody out.
    Statement phones = connection.prepare(
        "SELECT json_extract(u.app_metadata, '$.proven_phone') FROM auth_user u "
        "WHERE json_extract(u.app_metadata, '$.proven_phone') IS NOT NULL AND (json_extract(u.user_metadata, "
        "'$.account_kind') = 'parent' OR EXISTS (SELECT 1 FROM person p WHERE p.auth_user_id = u.id AND "
        "p.parent_code IS NOT NULL))");
    // Compared here rather than in the query, because samePhoneNumber and not equality of text
    // decides whether two numbers are the same.
    while (phones.step()) {
        if (samePhoneNumber(phones.text(0), phone))
            return true;
    }
    return false;
}

} // namespace quillora::backend
