#pragma once

#include "core/async/clock.h"

#include <chrono>
#include <functional>
#include <memory>

namespace quillora::async {

// Runs an action once things have been quiet for a while: every trigger() restarts the wait, so a
// burst of keystrokes saves once, `delay` after the last one. The action runs on this thread; an
// exception it raises goes to the error sink. Keep it as a member of the widget it serves.
class Debouncer {
public:
    Debouncer(std::chrono::milliseconds delay, std::function<void()> action, Clock& timeSource = clock());

    void trigger();
    // Drops a pending run.
    void cancel();
    // Runs a pending action now (for example when the form closes) and drops the wait.
    void flush();
    bool isPending() const { return m_timer != nullptr; }

private:
    void fire();

    std::chrono::milliseconds m_delay;
    std::function<void()> m_action;
    Clock& m_clock;
    std::unique_ptr<Timer> m_timer;
};

} // namespace quillora::async
