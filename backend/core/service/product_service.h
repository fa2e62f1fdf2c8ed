#pragma once

#include "service/claim_tries.h"
#include "service/rate_limiter.h"
#include "service/reset_codes.h"

#include <httplib.h>

#include <functional>
#include <string>
#include <vector>

namespace quillora::backend {

class AuthService;
class Connection;
class Database;
class Gateway;
class Keys;
struct Settings;
struct UserRecord;

// The product's own service beside the backend, at the root of the same address. JSON in and out; refusals
// are a status with {"error": code}. Without a token: GET /app/version, POST /auth/resolve-login and
// POST /auth/reset-complete (the last two limited per client address and per identifier), and the sign-ups
// POST /staff/signup, /student/signup, /school/signup and /parent/phone-available (limited alike, claims of a
// staff or pupil record more tightly per code). With the user's token: POST /registration/complete,
// POST /auth/reset-request, POST /staff/create, which registers a member of staff (201), and
// POST /students/link-parents (a school's office connects a pupil to the parent accounts that proved the guardian's
// e-mail or phone; answers {"linked": n}; limited per school and per caller). For the platform's operators only:
// POST /schools/verify, /schools/reject and /schools/revoke ({"school_id"[, "reason"]}, operators who review) and
// POST /platform/delete ({"kind", "id"[, "confirm_name"]}, super admins), each answering 200 {"ok": true}.
class ProductService {
public:
    ProductService(
        Database& database, AuthService& auth, const Keys& keys, const Gateway& gateway, const Settings& settings);

    void mount(httplib::Server& server);

private:
    void version(const httplib::Request& request, httplib::Response& response);
    void completeRegistration(const httplib::Request& request, httplib::Response& response);
    void resolveLogin(const httplib::Request& request, httplib::Response& response);
    void resetRequest(const httplib::Request& request, httplib::Response& response);
    void resetComplete(const httplib::Request& request, httplib::Response& response);
    void staffSignUp(const httplib::Request& request, httplib::Response& response);
    void createStaff(const httplib::Request& request, httplib::Response& response);
    void studentSignUp(const httplib::Request& request, httplib::Response& response);
    void schoolSignUp(const httplib::Request& request, httplib::Response& response);
    void parentPhoneAvailable(const httplib::Request& request, httplib::Response& response);
    void linkParents(const httplib::Request& request, httplib::Response& response);
    // platform_routes.cpp: the operators' decisions on schools and permanent deletion.
    void verifySchool(const httplib::Request& request, httplib::Response& response);
    void rejectSchool(const httplib::Request& request, httplib::Response& response);
    void revokeSchool(const httplib::Request& request, httplib::Response& response);
    void deletePermanently(const httplib::Request& request, httplib::Response& response);
    void decideOnSchool(const httplib::Request& request, httplib::Response& response, int decision);
    // The hash of a sign-up's password; weak_password when it is shorter than the server's minimum.
    std::string signUpPasswordHash(const std::string& password) const;
    // Runs a record's claim in a write transaction; a wrong answer is answered once its count has committed.
    std::string claimed(const std::function<std::string(Connection&)>& claim);

    // The account of the bearer token (not_signed_in or invalid_token otherwise).
    UserRecord signedInUser(const httplib::Request& request) const;

    // A limiter and the key that a call spends of it.
    struct Allowance {
        const RateLimiter* limiter;
        std::string key;
    };
    // The allowances an open call of `endpoint` spends: the client's address, and the identifier when there is one.
    std::vector<Allowance> openCallAllowances(
        const std::string& endpoint, const httplib::Request& request, const std::string& identifier) const;
    // Spends the allowances in turn, in one write transaction; rate_limited (429, with Retry-After) at the first
    // with none left, whose count and those after it stay as they were.
    void spend(const std::vector<Allowance>& allowances);
    // Counts an open call of `endpoint` by the client's address and by the identifier; rate_limited (429,
    // with Retry-After) when either has no allowance left.
    void limitOpenCall(const std::string& endpoint, const httplib::Request& request, const std::string& identifier);
    // limitOpenCall, and then the tighter allowance of claims per code.
    void limitClaim(const std::string& endpoint, const httplib::Request& request, const std::string& code);

    Database& m_database;
    AuthService& m_auth;
    const Gateway& m_gateway;
    const Settings& m_settings;
    ResetCodes m_resetCodes;
    RateLimiter m_byAddress;
    RateLimiter m_byIdentifier;
    RateLimiter m_claimsByIdentifier;
    ClaimTries m_claimTries;
    RateLimiter m_linksBySchool;
    RateLimiter m_linksByCaller;
};

} // namespace quillora::backend
