/*
 * Issues a reset code for an account and checks what is typed back against the stored digest.
 * issue leaves one row per account, and redeem moves that row on: a wrong try raises its count, a
 * match stamps it as used. Both write through the caller's connection, and the caller must commit
 * after a wrong verdict too, or the limit on tries would not hold.
 */
#include "service/reset_codes.h"

#include "crypto/encoding.h"
#include "crypto/jwt.h"
#include "db/database.h"
#include "http/http_util.h"
#include "keys.h"
#include "service/codes.h"
#include "service/identifier_text.h"

#include <cctype>

namespace quillora::backend {

namespace {

// Letters and digits only, in capitals: "k7qd mx4p" and "K7QD-MX4P" are the same code.
std::string canonical(const std::string& typed)
{
    // Dropping every other character lets the dash that issue puts in for reading disappear again
    // before the digest is taken.
    std::string code;
    for (const char c : typed) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            code.push_back(char(std::toupper(static_cast<unsigned char>(c))));
    }
    return code;
}

} // namespace

ResetCodes::ResetCodes(const Keys& keys)
    : m_key(keys.derived("password-reset-code"))
{
}

// The user id is part of the digested text, so the same code gives a different digest for another
// account.
std::string ResetCodes::digest(const std::string& userId, const std::string& code) const
{
    return hexEncode(hmacSha256(m_key, userId + '\n' + code));
}

ResetCodes::Issued ResetCodes::issue(Connection& connection, const std::string& userId, const std::string& issuedBy,
    const std::string& schoolId, int lifetimeSeconds) const
{
    const std::string code = randomCode(8);
    const std::int64_t now = unixNow();
    // Removes used and expired rows of the account as well, so the new row starts with no wrong
    // tries.
    connection.prepare("DELETE FROM password_reset_code WHERE user_id = ?1").bind(1, userId).run();
    connection
        .prepare("INSERT INTO password_reset_code (id, user_id, code_hash, school_id, issued_by, created_unix, "
                 "expires_unix, wrong_tries, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 0, ?8)")
        .bindAll({randomUuid(), userId, digest(userId, code), schoolId, issuedBy, now, now + lifetimeSeconds, isoNow()})
        .run();
    return {code.substr(0, 4) + '-' + code.substr(4), now + lifetimeSeconds};
}

ResetCodes::Verdict ResetCodes::redeem(
    Connection& connection, const std::string& userId, const std::string& typed) const
{
    std::string id;
    std::string stored;
    std::int64_t expires = 0;
    std::int64_t wrongTries = 0;
    {
        // The block ends the read statement before the updates below touch the same row.
        Statement current = connection.prepare("SELECT id, code_hash, expires_unix, wrong_tries "
                                               "FROM password_reset_code WHERE user_id = ?1 AND used_unix IS NULL "
                                               "ORDER BY created_unix DESC LIMIT 1");
        current.bind(1, userId);
        if (!current.step())
            return Verdict::none;
        id = current.text(0);
        stored = current.text(1);
        expires = current.integer(2);
        wrongTries = current.integer(3);
    }
    const std::int64_t now = unixNow();
    // Comes before the comparison: after five wrong tries even the right code is refused, and so
    // is one typed in the very second of its expiry.
    if (expires <= now || wrongTries >= triesPerCode)
        return Verdict::expired;
    if (!constantTimeEquals(digest(userId, canonical(foldedIdentifier(typed))), stored)) {
        connection.prepare("UPDATE password_reset_code SET wrong_tries = wrong_tries + 1 WHERE id = ?1")
            .bind(1, id)
            .run();
        return Verdict::wrong;
    }
    // A stamped row no longer matches the query above, so typing the code again answers none.
    connection.prepare("UPDATE password_reset_code SET used_unix = ?2 WHERE id = ?1").bindAll({id, now}).run();
    return Verdict::accepted;
}

} // namespace quillora::backend
