/*
 * Makes the codes that schools, staff, pupils, parents and organisations are known by. Each maker
 * proposes a code, unique() looks it up in the table that stores such codes and tries again while
 * it is taken. Staff and pupil codes are numbered within their school but checked against both
 * tables. A code is looked up, not reserved, so the caller has to store it before asking for
 * another; assignRowCode() does both for a row already inserted.
 */
#include "service/codes.h"

#include "crypto/encoding.h"
#include "db/database.h"
#include "service/identifier_text.h"

#include <cstdio>
#include <stdexcept>

namespace quillora::backend {

namespace {

constexpr std::string_view alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789"; // 32 signs: 5 bits each
// Bounds the search, so that a lookup which keeps finding its code ends in an exception and not in
// an endless loop.
constexpr int attempts = 64;

bool taken(Connection& connection, const char* sql, const std::string& code)
{
    return connection.scalar(sql, {code}).has_value();
}

// A fresh code from `make` that `sql` (taking the code as ?1) does not find.
template <typename Make> std::string unique(Connection& connection, const char* sql, Make&& make)
{
    for (int i = 0; i < attempts; ++i) {
        std::string code = make();
        if (!taken(connection, sql, code))
            return code;
    }
    throw std::runtime_error("no free code found");
}

// Sign-in codes of staff and pupils share one name space.
constexpr const char* signInCodeTaken = "SELECT 1 FROM staff_employment WHERE upper(trim(staff_code)) = ?1 "
                                        "UNION ALL SELECT 1 FROM student WHERE upper(trim(student_code)) = ?1";

// "<school code>-<kind>-<number>", numbered on from the rows the school has of that table.
std::string numberedCode(Connection& connection, const char* table, const std::string& schoolId,
    const std::string& schoolCode, const char* kind, int digits)
{
    const auto count
        = connection.scalar(std::string("SELECT count(*) FROM ") + table + " WHERE school_id IS NOT DISTINCT FROM ?1",
            {SqlValue(schoolId)});
    // The count is only a starting point: with 11 staff rows the first proposal is
    // "K7QDMX-STF-012", and if that is taken the next try is 013.
    std::int64_t next = count ? std::get<std::int64_t>(*count) + 1 : 1;
    // A school without a code gets a random prefix, drawn once here so that all tries of this call
    // share it.
    const std::string prefix = schoolCode.empty() ? randomCode(6) : schoolCode;
    int tries = 0;
    return unique(connection, signInCodeTaken, [&] {
        // Numbers taken by rows since removed are skipped; past a few, a random tail ends the search.
        if (++tries > 8)
            return prefix + "-" + kind + "-" + randomCode(6);
        char number[24];
        // The width pads but does not cut: with three digits 7 becomes "007" and 1000 stays
        // "1000". The buffer holds any 64-bit number.
        std::snprintf(number, sizeof number, "%0*lld", digits, static_cast<long long>(next++));
        return prefix + "-" + kind + "-" + number;
    });
}

// A missing school and a school whose code is null both give an empty text, which numberedCode()
// replaces with a random prefix.
std::string schoolCodeOf(Connection& connection, const std::string& schoolId)
{
    const auto code = connection.scalar("SELECT school_code FROM school WHERE id = ?1", {schoolId});
    return code && std::holds_alternative<std::string>(*code) ? std::get<std::string>(*code) : std::string();
}

} // namespace

std::string randomCode(std::size_t length)
{
    std::string code;
    // Byte 37, for example, gives 37 % 32 = 5, the letter F. The alphabet must keep a length that
    // divides 256.
    for (const unsigned char byte : randomBytes(length))
        code.push_back(alphabet[byte % alphabet.size()]); // 256 is a multiple of 32: no bias
    return code;
}

std::string newSchoolCode(Connection& connection)
{
    // randomCode() gives capitals only, so raising the stored code to capitals is enough to
    // compare without regard to case.
    return unique(connection, "SELECT 1 FROM school WHERE upper(school_code) = ?1", [] { return randomCode(6); });
}

std::string newStaffCode(Connection& connection, const std::string& schoolId, const std::string& schoolCode)
{
    return numberedCode(connection, "staff_employment", schoolId, schoolCode, "STF", 3);
}

std::string newStudentCode(Connection& connection, const std::string& schoolId)
{
    return numberedCode(connection, "student", schoolId, schoolCodeOf(connection, schoolId), "STU", 4);
}

bool signInCodeInUse(Connection& connection, const std::string& code)
{
    // The query trims and capitalises the stored codes, so the given code has to be folded as well
    // before it is compared.
    return taken(connection, signInCodeTaken, foldedIdentifier(code));
}

void assignRowCode(Connection& connection, const std::string& table, std::int64_t rowid)
{
    const bool staff = table == "staff_employment";
    // The table name is put into the SQL as text, so only these two names get past this line;
    // other tables are left alone.
    if (!staff && table != "student")
        return;
    const std::string column = staff ? "staff_code" : "student_code";
    const auto school = connection.scalar(
        "SELECT school_id FROM " + table + " WHERE rowid = ?1 AND " + column + " IS NULL", {SqlValue(rowid)});
    // No result means the row is gone or already has its code, which is never replaced. A row
    // whose school is null does give a result and goes on with an empty school id.
    if (!school)
        return;
    const std::string schoolId
        = std::holds_alternative<std::string>(*school) ? std::get<std::string>(*school) : std::string();
    const std::string code = staff ? newStaffCode(connection, schoolId, schoolCodeOf(connection, schoolId))
                                   : newStudentCode(connection, schoolId);
    connection.prepare("UPDATE " + table + " SET " + column + " = ?1 WHERE rowid = ?2")
        .bindAll({code, SqlValue(rowid)})
        .run();
}

std::string newParentCode(Connection& connection)
{
    return unique(connection, "SELECT 1 FROM person WHERE parent_code = ?1", [] { return "PAR-" + randomCode(6); });
}

std::string newOrganizationCode(Connection& connection)
{
    return unique(connection, "SELECT 1 FROM organization WHERE org_code = ?1", [] { return "ORG-" + randomCode(6); });
}

} // namespace quillora::backend
