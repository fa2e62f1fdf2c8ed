#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace quillora::backend {

class Connection;
class Database;

// Which sign-in sessions still exist, asked by every request that carries a user's token: an access token stops
// working as soon as its session ends (a sign-out, a password reset, a refresh token used twice), not when it
// expires. Sessions seen alive are remembered for a moment, so most requests ask no database; an ending session is
// forgotten once its deletion has committed here, and within that moment when another server on the same store
// ended it. Second factors are remembered alike.
class LiveSessions {
public:
    explicit LiveSessions(Database& database);

    // Whether the session exists and belongs to the user.
    bool alive(const std::string& sessionId, const std::string& userId);
    // To be called inside the transaction that deletes the session: it is forgotten once that commits.
    void ending(Connection& connection, const std::string& sessionId);

    // Whether the user has a verified second factor, so that only tokens of assurance aal2 may reach their data.
    bool requiresSecondFactor(const std::string& userId);
    // To be called inside a transaction that adds, verifies or removes a factor: what was remembered of every
    // user's factors is forgotten once it commits.
    void factorsChanging(Connection& connection);

private:
    static constexpr std::size_t maxRemembered = 10000;
    // How long what was read from the store is taken as still true.
    static constexpr std::chrono::milliseconds rememberFor {1000};
    using Clock = std::chrono::steady_clock;
    template <typename Value> struct Remembered {
        Value value;
        Clock::time_point until;
    };

    void forget(const std::string& sessionId);
    void forgetFactors();

    Database& m_database;
    std::mutex m_lock;
    std::unordered_map<std::string, Remembered<std::string>> m_users; // session id -> user id
    // Counts forgettings: a lookup that overlapped one does not remember what it read.
    std::uint64_t m_epoch = 0;
    std::unordered_map<std::string, Remembered<bool>> m_secondFactor; // user id -> has a verified factor
    std::uint64_t m_factorEpoch = 0;
};

} // namespace quillora::backend
