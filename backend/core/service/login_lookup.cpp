/*
 * Turns a typed identifier into at most one account, or into the key that rate limits count by.
 * Typed text is folded first and its form then decides the path: text with "@" is looked up as an
 * e-mail address, other text as a staff or student code and, failing that, as a phone. Phone
 * comparisons come down to digitsOf and samePhone, which sign-in shares with the two phone checks
 * offered to callers.
 */
#include "service/login_lookup.h"

#include "auth/accounts.h"
#include "db/database.h"
#include "service/identifier_text.h"

#include <cctype>
#include <set>

namespace quillora::backend {

namespace {

constexpr std::size_t shortestPhone = 6;
constexpr std::size_t shortestLocalPhone = 8;

std::string upper(std::string text)
{
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string digitsOf(const std::string& text)
{
    std::string digits;
    for (const char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c)))
            digits.push_back(c);
    }
    return digits;
}

// Digits with the usual separators and an optional leading "+".
bool looksLikePhone(const std::string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!(std::isdigit(c) || c == ' ' || c == '-' || c == '.' || c == '(' || c == ')' || (c == '+' && i == 0)))
            return false;
    }
    return digitsOf(text).size() >= shortestPhone;
}

// The shorter number has to be the typed one: typed 241234567 matches stored 233241234567 because
// the last nine digits agree, but not the other way round. Below eight typed digits only full
// equality counts, since a short ending could fit many numbers.
bool samePhone(const std::string& storedDigits, const std::string& typedDigits)
{
    if (storedDigits == typedDigits)
        return true;
    return typedDigits.size() >= shortestLocalPhone && storedDigits.size() > typedDigits.size()
        && storedDigits.compare(storedDigits.size() - typedDigits.size(), typedDigits.size(), typedDigits) == 0;
}

// Expects the user id in column 0 and the e-mail address in column 1. Several rows of one user are
// accepted, but a second user makes the result empty instead of letting row order choose.
std::optional<LoginAccount> onlyOne(Statement& statement)
{
    std::optional<LoginAccount> found;
    while (statement.step()) {
        LoginAccount account {statement.text(0), statement.text(1)};
        if (found && found->userId != account.userId)
            return std::nullopt;
        found = std::move(account);
    }
    return found;
}

} // namespace

bool samePhoneNumber(const std::string& stored, const std::string& typed)
{
    const std::string typedDigits = digitsOf(foldedIdentifier(typed));
    // The minimum also keeps two texts without digits from matching as equal empty strings.
    return typedDigits.size() >= shortestPhone && samePhone(digitsOf(foldedIdentifier(stored)), typedDigits);
}

bool phoneSignsInAnotherAccount(Connection& connection, const std::string& phone, const std::string& userId)
{
    if (digitsOf(foldedIdentifier(phone)).size() < shortestPhone)
        return false;
    Statement phones = connection.prepare(
        "SELECT p.phone FROM person p JOIN auth_user u ON u.id = p.auth_user_id WHERE p.phone IS NOT NULL "
        "AND p.auth_user_id <> ?1");
    phones.bind(1, userId);
    while (phones.step()) {
        const std::string other = phones.text(0);
        // samePhone accepts a missing country code on its typed side only, so both orders are
        // tried: either number may be the shorter one.
        if (samePhoneNumber(other, phone) || samePhoneNumber(phone, other))
            return true;
    }
    return false;
}

std::string identifierKey(const std::string& identifier)
{
    const std::string text = foldedIdentifier(identifier);
    if (text.find('@') == std::string::npos && looksLikePhone(text))
        return "tel:" + digitsOf(text);
    std::string key;
    // Capitals are still needed here for e-mail addresses, whose case foldedIdentifier leaves
    // alone; without them each mix of case would count separately.
    for (const char c : upper(text)) {
        if (!std::isspace(static_cast<unsigned char>(c)))
            key.push_back(c);
    }
    return key;
}

std::optional<LoginAccount> findLoginAccount(Connection& connection, const std::string& identifier)
{
    const std::string text = foldedIdentifier(identifier);
    if (text.empty())
        return std::nullopt;
    if (text.find('@') != std::string::npos) {
        Statement byEmail = connection.prepare("SELECT id, email FROM auth_user WHERE email = ?1");
        byEmail.bind(1, Accounts::normalisedEmail(text));
        return onlyOne(byEmail);
    }
    Statement byCode
        = connection.prepare("SELECT u.id, u.email FROM staff_employment se JOIN person p ON p.id = se.person_id "
                             "JOIN auth_user u ON u.id = p.auth_user_id WHERE upper(trim(se.staff_code)) = ?1 "
                             "UNION SELECT u.id, u.email FROM student s JOIN auth_user u ON u.id = s.auth_user_id "
                             "WHERE upper(trim(s.student_code)) = ?1");
    byCode.bind(1, upper(text));
    // Codes go before phones, so an all-digit code that names one account wins even when the same
    // digits also fit a phone.
    if (auto account = onlyOne(byCode))
        return account;
    if (!looksLikePhone(text))
        return std::nullopt;
    // Phones are stored as typed by the school, so they are compared by their digits here.
    const std::string typed = digitsOf(text);
    Statement phones = connection.prepare("SELECT u.id, u.email, p.phone FROM person p "
                                          "JOIN auth_user u ON u.id = p.auth_user_id WHERE p.phone IS NOT NULL");
    std::optional<LoginAccount> found;
    while (phones.step()) {
        if (!samePhone(digitsOf(phones.text(2)), typed))
            continue;
        if (found && found->userId != phones.text(0))
            return std::nullopt;
        found = LoginAccount {phones.text(0), phones.text(1)};
    }
    return found;
}

} // namespace quillora::backend
