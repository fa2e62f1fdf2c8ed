/*
 * Lets code deep in a request reach its Turn through a per-thread pointer. TurnScope sets the
 * pointer and restores the previous one but does not own the Turn, which must outlive the scope.
 */
#include "http/deferral.h"

namespace quillora::backend::deferral {

namespace {
thread_local Turn* currentTurn = nullptr;
}

Turn* current()
{
    return currentTurn;
}

Clock::time_point since()
{
    return currentTurn ? currentTurn->since : Clock::now();
}

bool mayWait()
{
    return currentTurn && currentTurn->mayWait;
}

void wait(Clock::time_point deadline)
{
    if (currentTurn && currentTurn->mayWait)
        currentTurn->waitUntil = deadline;
}

TurnScope::TurnScope(Turn& turn)
    : m_previous(currentTurn)
{
    currentTurn = &turn;
}

TurnScope::~TurnScope()
{
    currentTurn = m_previous;
}

} // namespace quillora::backend::deferral
