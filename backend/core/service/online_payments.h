#pragma once

#include "http/caller.h"
#include "service/rate_limiter.h"

#include <httplib.h>

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace quillora::backend {

class Database;
class Connection;
class Gateway;
class Keys;
class Policy;
struct Settings;

// Online fee payment through a stand-in mobile money gateway: no real payment provider is connected, and no money
// moves. With the user's token:
// - POST /payments/initiate {"student_id", "amount", "payer_msisdn", "description"} starts a payment for a pupil
//   the caller answers for (their child, their own pupil record) or, for the school's finance roles (accountant,
//   principal, proprietor), any pupil of that school. The amount is text in major units with at most two decimals,
//   above 0. Answers 201 {"intent_id"}; 400 gateway_unavailable for a school without a gateway, 400 invalid_amount
//   or invalid_msisdn, 403 forbidden, 404 unknown_student.
// - GET /payments/intent/<id> answers {"status"} for the caller's own intent (404 unknown_intent otherwise). Each
//   status request takes the next step of the schedule ("pending", then "succeeded" by default; the last step
//   repeats). The first "succeeded" records the payment, its allocations to the pupil's oldest open charges and its
//   audit entry in the same transaction as the step, once.
// Intents are kept in the store (`payment_intent`), so every server of a store answers for them alike; a caller
// starts at most `intentsPerHour` of them an hour (429 rate_limited), and intents are dropped a day after they
// were started.
class OnlinePayments {
public:
    OnlinePayments(
        Database& database, const Policy& policy, const Gateway& gateway, const Keys& keys, const Settings& settings);

    static constexpr int intentsPerHour = 30;
    static constexpr std::int64_t intentLifetimeSeconds = 24 * 3600;

    void mount(httplib::Server& server);

    // What successive status requests of each new intent answer: "pending", "succeeded", "failed" or "expired".
    void setSchedule(std::vector<std::string> statuses);
    // Whether a school's payments go through the gateway (every school's do unless set otherwise).
    void setGatewayAvailable(const std::string& schoolId, bool available);

private:
    struct Intent {
        std::string ownerUid;
        std::string schoolId;
        std::string studentId;
        std::int64_t minor = 0;
    };

    void initiate(const httplib::Request& request, httplib::Response& response);
    void status(const httplib::Request& request, httplib::Response& response);
    // The signed-in caller (not_signed_in or invalid_token otherwise).
    Caller callerOf(const httplib::Request& request) const;
    // Stores the payment of a succeeded intent with its allocations and audit entry.
    static void record(Connection& connection, const std::string& intentId, const Intent& intent);

    Database& m_database;
    const Policy& m_policy;
    const Gateway& m_gateway;
    const Settings& m_settings;
    RateLimiter m_byCaller;
    // The stand-in gateway's own behaviour, as a test sets it.
    std::mutex m_lock;
    std::vector<std::string> m_schedule {"pending", "succeeded"};
    std::set<std::string> m_withoutGateway;
};

} // namespace quillora::backend
