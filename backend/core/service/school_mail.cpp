#include "service/school_mail.h"

#include "auth/accounts.h"
#include "db/database.h"

#include <QString>

#include <stdexcept>

namespace quillora::backend {

namespace {

constexpr std::size_t shortNameLength = 8;
constexpr std::size_t namePartLength = 24;
constexpr int numberedTries = 1000;

std::string textOf(const std::optional<SqlValue>& value)
{
    return value && std::holds_alternative<std::string>(*value) ? std::get<std::string>(*value) : std::string();
}

// The school's short name as the profile page normalises it: trimmed, lower case, letters a to z and digits only.
std::string shortNameOf(const std::string& text)
{
    // "St. Mary's College" becomes "stmarysc", cut at eight characters. Accented letters are
    // dropped here, not reduced to their base letter as in mailPart.
    std::string out;
    for (const QChar c : QString::fromStdString(text).trimmed().toLower()) {
        if (out.size() == shortNameLength)
            break;
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            out.push_back(char(c.unicode()));
    }
    return out;
}

// Tries the stored short name, then the school's name, then its code, and last the word "school",
// taking the first that leaves any usable character. A derived name is saved, so that a later
// change of the school's name does not alter its addresses.
std::string schoolShortName(Connection& connection, const std::string& schoolId)
{
    std::string shortName
        = shortNameOf(textOf(connection.scalar("SELECT short_name FROM school WHERE id = ?1", {schoolId})));
    if (!shortName.empty())
        return shortName;
    shortName = shortNameOf(textOf(connection.scalar("SELECT name FROM school WHERE id = ?1", {schoolId})));
    if (shortName.empty())
        shortName = shortNameOf(textOf(connection.scalar("SELECT school_code FROM school WHERE id = ?1", {schoolId})));
    if (shortName.empty())
        shortName = "school";
    connection.prepare("UPDATE school SET short_name = ?2 WHERE id = ?1").bindAll({schoolId, shortName}).run();
    return shortName;
}

// Whether a person or a pupil already has the address on record (given at registration, not yet claimed).
bool recorded(Connection& connection, const std::string& address)
{
    // Only the column is lowered, so the address must be passed in lower case to match.
    return connection
        .scalar("SELECT 1 FROM person WHERE lower(school_email) = ?1 "
                "UNION ALL SELECT 1 FROM student WHERE lower(school_email) = ?1",
            {address})
        .has_value();
}

} // namespace

bool isSchoolAddress(
    Connection& connection, const std::string& schoolId, const std::string& address, const std::string& mailDomain)
{
    const std::string shortName
        = shortNameOf(textOf(connection.scalar("SELECT short_name FROM school WHERE id = ?1", {schoolId})));
    // Without this an empty short name would make the domain "@." plus the mail domain.
    if (shortName.empty())
        return false;
    const std::string domain = "@" + shortName + "." + mailDomain;
    // The size must be strictly greater, so a bare domain with nothing before the "@" is refused.
    // The comparison minds case.
    return address.size() > domain.size()
        && address.compare(address.size() - domain.size(), domain.size(), domain) == 0;
}

std::string mailPart(const std::string& text, std::size_t limit)
{
    std::string out;
    // The KD form splits an accented letter into its base letter and a mark, and the filter drops
    // the mark: "Zoë O'Neil" becomes "zoeoneil".
    for (const QChar c : QString::fromStdString(text).normalized(QString::NormalizationForm_KD).toLower()) {
        if (out.size() == limit)
            break;
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            out.push_back(char(c.unicode()));
    }
    return out;
}

std::string schoolMailAddress(Connection& connection, const Accounts& accounts, const std::string& schoolId,
    const std::string& fullName, const std::string& role, const std::string& mailDomain)
{
    std::string name = mailPart(fullName, namePartLength);
    if (name.empty())
        name = "user";
    std::string rolePart = mailPart(role, namePartLength);
    if (rolePart.empty())
        rolePart = "staff";
    const std::string at = "." + rolePart + "@" + schoolShortName(connection, schoolId) + "." + mailDomain;
    // The first try has no number, then counting starts at 2: "adaobi.teacher@",
    // "adaobi2.teacher@". An address must be free among the accounts and on the person and pupil
    // records. It is not reserved here, so the caller has to store it before another call can be
    // given the same one.
    for (int number = 1; number <= numberedTries; ++number) {
        const std::string address = name + (number == 1 ? std::string() : std::to_string(number)) + at;
        if (!accounts.userByEmail(connection, address) && !recorded(connection, address))
            return address;
    }
    throw std::runtime_error("no free address found");
}

} // namespace quillora::backend
