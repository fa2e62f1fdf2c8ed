#pragma once

#include "service/service_error.h"

#include <cstdint>
#include <string>
#include <utility>

namespace quillora::backend {

class Connection;

// A refusal whose count must outlive the transaction: a claim throws it, its caller lets the transaction commit
// and then answers the refusal.
class WrongAnswer : public ServiceError {
public:
    explicit WrongAnswer(ServiceError refusal)
        : ServiceError(std::move(refusal))
    {
    }
};

// Wrong answers to a record's claim (a staff record's phone, a pupil's date of birth), counted per record in the
// store: whatever spelling of the code, whichever address and however many servers or restarts, a record takes
// `allowed` wrong answers in `window` seconds, then none until the window ends. A claim that succeeds forgets
// them. Runs inside the caller's write transaction.
class ClaimTries {
public:
    ClaimTries(int allowed, int window);

    // Throws ServiceError 429 "rate_limited" (with the seconds left) while `record` takes no tries.
    void requireOpen(Connection& connection, const std::string& record, std::int64_t now) const;
    // Counts a wrong answer; answers `refusal` to throw.
    WrongAnswer countWrong(
        Connection& connection, const std::string& record, std::int64_t now, ServiceError refusal) const;
    void forget(Connection& connection, const std::string& record) const;

    // The statement that creates the table of the counts.
    static const char* tableStatement();

private:
    int m_allowed;
    int m_window;
};

} // namespace quillora::backend
