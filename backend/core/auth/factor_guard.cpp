/*
 * Checks a six-character code against a TOTP secret and counts failures in auth_code_tries, where
 * factors and challenges share one table under prefixed keys. A check reads the factor's row first
 * and stops there while the factor is resting; otherwise it matches the code, then either resets
 * the factor and drops the challenge's row or counts the failure on both. No state is kept between
 * calls except in the store, so the caller's transaction must span the whole check.
 */
#include "auth/factor_guard.h"

#include "crypto/encoding.h"
#include "crypto/totp.h"
#include "db/database.h"

#include <algorithm>
#include <optional>

namespace quillora::backend {

namespace {

constexpr int stepSeconds = 30;

// The defaults stand for a key with no row yet; a last step of -1 lies below every real time step,
// so a first code can pass.
struct Counts {
    std::int64_t wrongTries = 0;
    std::int64_t restingUntil = 0;
    std::int64_t lastStep = -1;
};

Counts countsOf(Connection& connection, const std::string& key)
{
    Statement row
        = connection.prepare("SELECT wrong_tries, resting_until, last_step FROM auth_code_tries WHERE key = ?1");
    row.bind(1, key);
    if (!row.step())
        return {};
    return {row.integer(0), row.integer(1), row.isNull(2) ? -1 : row.integer(2)};
}

void save(Connection& connection, const std::string& key, const Counts& counts)
{
    connection
        .prepare("INSERT INTO auth_code_tries (key, wrong_tries, resting_until, last_step) VALUES (?1, ?2, ?3, ?4) "
                 "ON CONFLICT (key) DO UPDATE SET wrong_tries = ?2, resting_until = ?3, last_step = ?4")
        .bindAll({key, counts.wrongTries, counts.restingUntil, counts.lastStep})
        .run();
}

// The time step whose code `code` is, among the step of `now` and one either side.
std::optional<std::int64_t> matchedStep(std::string_view key, std::string_view code, std::int64_t now)
{
    if (code.size() != 6)
        return std::nullopt;
    std::optional<std::int64_t> step;
    // At now = 1000 this tries 970, 1000 and 1030, which are steps 32, 33 and 34. The loop does
    // not stop at a match, so its length does not tell which step matched.
    for (int drift = -1; drift <= 1; ++drift) {
        const std::int64_t at = now + drift * stepSeconds;
        if (constantTimeEquals(totp(key, at), code))
            step = at / stepSeconds;
    }
    return step;
}

} // namespace

const char* FactorGuard::tableStatement()
{
    return "CREATE TABLE IF NOT EXISTS auth_code_tries (key TEXT PRIMARY KEY NOT NULL, "
           "wrong_tries INTEGER NOT NULL DEFAULT 0, resting_until INTEGER NOT NULL DEFAULT 0, last_step INTEGER)";
}

FactorGuard::Verdict FactorGuard::check(Connection& connection, const std::string& factorId,
    const std::string& challengeId, std::string_view key, std::string_view code, std::int64_t now)
{
    const std::string factorKey = "factor:" + factorId;
    const std::string challengeKey = "challenge:" + challengeId;
    Counts factor = countsOf(connection, factorKey);
    if (factor.restingUntil > now)
        return {Verdict::Kind::waitFirst, factor.restingUntil - now};
    const auto step = matchedStep(key, code, now);
    // Strictly greater, so accepting step 34 also refuses the code of step 33, even if that one
    // was never used.
    if (step && *step > factor.lastStep) {
        save(connection, factorKey, {0, 0, *step});
        connection.prepare("DELETE FROM auth_code_tries WHERE key = ?1").bind(1, challengeKey).run();
        return {Verdict::Kind::accepted, 0};
    }
    ++factor.wrongTries;
    if (factor.wrongTries >= freeTriesPerFactor) {
        // The fifth wrong code in a row gives 30 seconds, the sixth 60, and the twelfth 3600,
        // capped from 3840. Limiting the doublings to 20 keeps the shift in range however far the
        // count grows.
        const std::int64_t doublings = std::min<std::int64_t>(factor.wrongTries - freeTriesPerFactor, 20);
        factor.restingUntil
            = now + std::min<std::int64_t>(std::int64_t(firstDelaySeconds) << doublings, longestDelaySeconds);
    }
    // Saved before the challenge is judged, so the code that spends a challenge still counts
    // against the factor.
    save(connection, factorKey, factor);
    Counts challenge = countsOf(connection, challengeKey);
    ++challenge.wrongTries;
    if (challenge.wrongTries >= triesPerChallenge) {
        connection.prepare("DELETE FROM auth_code_tries WHERE key = ?1").bind(1, challengeKey).run();
        return {Verdict::Kind::challengeSpent, 0};
    }
    save(connection, challengeKey, challenge);
    return {Verdict::Kind::wrong, 0};
}

} // namespace quillora::backend
