#pragma once

#include <QJsonArray>
#include <QJsonObject>

#include <cstdint>
#include <optional>
#include <string>

namespace quillora::backend {

class Connection;
class Keys;
class LiveSessions;
struct Settings;

struct UserRecord {
    std::string id;
    std::string email;
    std::string passwordHash;
    QJsonObject userMetadata;
    QJsonObject appMetadata;
    std::string emailConfirmedAt;
    std::string lastSignInAt;
    std::string createdAt;
    std::string updatedAt;
};

struct SessionRecord {
    std::string id;
    std::string userId;
    std::string aal = "aal1";
    std::string factorId;
    QJsonArray amr; // [{"method","timestamp"}]
    std::string createdAt;
};

struct FactorRecord {
    std::string id;
    std::string userId;
    std::string friendlyName;
    std::string status; // "verified" or "unverified"
    std::string sealedSecret;
    std::string createdAt;
    std::int64_t createdUnix = 0;
    std::string updatedAt;
};

// The stored side of auth: accounts, sessions with their single-use refresh tokens, and TOTP factors (their
// secrets sealed with a key derived from the token secret). Every call runs inside the caller's transaction.
class Accounts {
public:
    Accounts(const Keys& keys, const Settings& settings, LiveSessions& sessions);

    std::optional<UserRecord> userByEmail(Connection& connection, const std::string& email) const;
    std::optional<UserRecord> userById(Connection& connection, const std::string& id) const;
    // Throws AuthError user_already_exists when the address is taken.
    UserRecord createUser(Connection& connection, const std::string& email, const std::string& passwordHash,
        const QJsonObject& metadata, bool confirmed) const;
    void saveUser(Connection& connection, const UserRecord& user) const;
    QJsonObject userJson(Connection& connection, const UserRecord& user) const;

    SessionRecord createSession(Connection& connection, const std::string& userId, const std::string& method) const;
    std::optional<SessionRecord> session(Connection& connection, const std::string& id) const;
    void saveSession(Connection& connection, const SessionRecord& session) const;
    void deleteSession(Connection& connection, const std::string& id) const;
    // A fresh refresh token of the session (or `refresh`, a live one it already has) and an access token: the
    // session JSON of the auth answers.
    QJsonObject issue(Connection& connection, const UserRecord& user, const SessionRecord& session,
        const std::string& refresh = {}) const;

    enum class RefreshState { unknown, used, valid };
    // The session of a refresh token and whether it may still be used.
    std::pair<RefreshState, std::string> refreshToken(Connection& connection, const std::string& token) const;
    void revokeRefreshToken(Connection& connection, const std::string& token) const;

    std::vector<FactorRecord> factors(Connection& connection, const std::string& userId) const;
    void saveFactor(Connection& connection, const FactorRecord& factor) const;
    void deleteFactor(Connection& connection, const std::string& id) const;
    std::string sealSecret(const std::string& secret) const;
    std::string openSecret(const std::string& sealed) const;

    static std::string normalisedEmail(const std::string& email);

private:
    std::string accessToken(const UserRecord& user, const SessionRecord& session, std::int64_t now) const;

    const Keys& m_keys;
    const Settings& m_settings;
    LiveSessions& m_sessions;
};

} // namespace quillora::backend
