#include "service/codes.h"

#include "crypto/encoding.h"
#include "db/database.h"

#include <cstdio>
#include <stdexcept>

namespace quillora::backend {

namespace {

constexpr std::string_view alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789"; // 32 signs: 5 bits each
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

} // namespace

std::string randomCode(std::size_t length)
{
    std::string code;
    for (const unsigned char byte : randomBytes(length))
        code.push_back(alphabet[byte % alphabet.size()]); // 256 is a multiple of 32: no bias
    return code;
}

std::string newSchoolCode(Connection& connection)
{
    return unique(connection, "SELECT 1 FROM school WHERE upper(school_code) = ?1", [] { return randomCode(6); });
}

std::string newStaffCode(Connection& connection, const std::string& schoolId, const std::string& schoolCode)
{
    const auto count = connection.scalar("SELECT count(*) FROM staff_employment WHERE school_id = ?1", {schoolId});
    std::int64_t next = count ? std::get<std::int64_t>(*count) + 1 : 1;
    return unique(connection, "SELECT 1 FROM staff_employment WHERE upper(staff_code) = ?1", [&] {
        char number[24];
        std::snprintf(number, sizeof number, "%03lld", static_cast<long long>(next++));
        return schoolCode + "-STF-" + number;
    });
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
