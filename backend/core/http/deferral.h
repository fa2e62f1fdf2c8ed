#pragma once

#include <chrono>
#include <optional>

namespace quillora::backend::deferral {

// A request the front end runs may hand its connection back instead of answering, to be run again once the
// database has committed a write or its deadline has come (a long-polled pull waiting for news): no request
// thread waits meanwhile.
using Clock = std::chrono::steady_clock;

// What the front end tells the request it runs, and what the request answers; one per request thread.
struct Turn {
    Clock::time_point since; // when the request was first run
    bool mayWait = false; // false on the last run (its deadline came, or the server stops): answer now
    std::optional<Clock::time_point> waitUntil; // set by wait()
};

// The turn of the request on this thread, or nullptr outside the front end.
Turn* current();
// When the request was first run (now, outside the front end).
Clock::time_point since();
// True when the request may wait; it then returns without an answer after calling wait().
bool mayWait();
// Asks to run the request again after the next committed write, or at `deadline` with mayWait() false.
void wait(Clock::time_point deadline);

// Sets the turn of this thread for the lifetime of the object.
class TurnScope {
public:
    explicit TurnScope(Turn& turn);
    ~TurnScope();
    TurnScope(const TurnScope&) = delete;
    TurnScope& operator=(const TurnScope&) = delete;

private:
    Turn* m_previous;
};

} // namespace quillora::backend::deferral
