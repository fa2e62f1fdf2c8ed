#pragma once

#include "auth/accounts.h"
#include "auth/refresh_successors.h"

#include <httplib.h>

#include <QJsonObject>

#include <string>

namespace quillora::backend {

class Connection;
class Database;
class Gateway;
class Keys;
struct Settings;

// /auth/v1: sign-up, password and refresh grants, sign-out, the user, and TOTP factors.
class AuthService {
public:
    AuthService(Database& database, const Keys& keys, const Gateway& gateway, const Settings& settings);

    void mount(httplib::Server& server);

    // A confirmed account made without the HTTP interface (operators, the demo school); its id. Throws
    // AuthError user_already_exists when the address is taken.
    std::string createConfirmedUser(
        const std::string& email, const std::string& password, const QJsonObject& metadata = {});
    // Sets the password of an existing account; false when there is none of that address.
    bool setPassword(const std::string& email, const std::string& password);

    const Accounts& accounts() const { return m_accounts; }

private:
    struct Signed;

    void signUp(const httplib::Request& request, httplib::Response& response);
    void token(const httplib::Request& request, httplib::Response& response);
    void passwordGrant(const QJsonObject& body, httplib::Response& response);
    void refreshGrant(const QJsonObject& body, httplib::Response& response);
    void signOut(const httplib::Request& request, httplib::Response& response);
    void getUser(const httplib::Request& request, httplib::Response& response);
    void updateUser(const httplib::Request& request, httplib::Response& response);
    void enrol(const httplib::Request& request, httplib::Response& response);
    void challenge(const httplib::Request& request, httplib::Response& response);
    void verify(const httplib::Request& request, httplib::Response& response);
    void unenrol(const httplib::Request& request, httplib::Response& response);

    // The signed-in caller of a user endpoint (no_authorization, bad_jwt, session_not_found otherwise).
    Signed requireSignedIn(const httplib::Request& request) const;
    QJsonObject jsonBody(const httplib::Request& request) const;
    void checkPassword(const std::string& password) const;
    // Whether the account has a verified second factor.
    bool hasVerifiedFactor(const std::string& userId) const;
    // The user's factor of that id (mfa_factor_not_found otherwise).
    FactorRecord factorOf(Connection& connection, const std::string& userId, const std::string& factorId) const;

    Database& m_database;
    const Gateway& m_gateway;
    const Settings& m_settings;
    Accounts m_accounts;
    RefreshSuccessors m_successors;
};

} // namespace quillora::backend
