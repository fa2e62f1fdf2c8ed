#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillora::backend {

class Connection;

// Guards the codes of a TOTP factor against guessing and replay. Counted in the store, so that a restart or a
// second server forgets nothing: each challenge takes a few wrong codes and is then spent; each factor takes a
// few wrong codes in a row, after which every further wrong code makes the next try wait, twice as long each
// time; and a code once accepted (its time step) never verifies again, on any challenge. Runs inside the
// caller's write transaction.
class FactorGuard {
public:
    static constexpr int triesPerChallenge = 3;
    static constexpr int freeTriesPerFactor = 5;
    static constexpr int firstDelaySeconds = 30;
    static constexpr int longestDelaySeconds = 3600;

    struct Verdict {
        enum class Kind {
            accepted, // the code of a time step not used before
            wrong, // no match, or a code used before; counted
            challengeSpent, // the challenge took its last wrong code
            waitFirst, // the factor is resting after wrong codes: nothing was checked
        };
        Kind kind = Kind::wrong;
        std::int64_t waitSeconds = 0; // waitFirst
    };

    // Checks `code` against the factor's secret `key` at `now`, for the challenge.
    static Verdict check(Connection& connection, const std::string& factorId, const std::string& challengeId,
        std::string_view key, std::string_view code, std::int64_t now);

    // The statement that creates the table of the counts.
    static const char* tableStatement();
};

} // namespace quillora::backend
