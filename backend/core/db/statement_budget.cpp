#include "db/statement_budget.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>

namespace quillora::backend::statement_budget {

namespace {

using Clock = std::chrono::steady_clock;

// How many virtual machine steps pass between two looks at the clock.
constexpr int stepsBetweenChecks = 2000;

std::atomic<std::int64_t> limitMs {0};
std::atomic<std::int64_t> writeLimitMs {0};
thread_local Clock::time_point deadline = Clock::time_point::max();
thread_local Clock::time_point writeDeadline = Clock::time_point::max();
thread_local std::int64_t rowsOfWrite = 0;
// A write is a bulk write, held to its budget, once it has changed so many rows: a small one that runs long on a
// busy machine still goes through.
constexpr std::int64_t bulkRows = 100;

int onProgress(void*)
{
    return spent() ? 1 : 0;
}

} // namespace

void setLimit(std::chrono::milliseconds limit)
{
    limitMs.store(limit.count());
}

std::chrono::milliseconds limit()
{
    return std::chrono::milliseconds(limitMs.load());
}

void setWriteLimit(std::chrono::milliseconds limit)
{
    writeLimitMs.store(limit.count());
}

std::chrono::milliseconds writeLimit()
{
    return std::chrono::milliseconds(writeLimitMs.load());
}

void beginWrite()
{
    const std::int64_t limit = writeLimitMs.load();
    writeDeadline = limit > 0 ? Clock::now() + std::chrono::milliseconds(limit) : Clock::time_point::max();
    rowsOfWrite = 0;
}

void rowChanged()
{
    ++rowsOfWrite;
}

void endWrite()
{
    writeDeadline = Clock::time_point::max();
}

bool writeSpent()
{
    return writeDeadline != Clock::time_point::max() && rowsOfWrite >= bulkRows && Clock::now() > writeDeadline;
}

void install(sqlite3* db)
{
    sqlite3_progress_handler(db, stepsBetweenChecks, &onProgress, nullptr);
}

void start()
{
    const std::int64_t limit = limitMs.load();
    deadline = limit > 0 ? Clock::now() + std::chrono::milliseconds(limit) : Clock::time_point::max();
}

void lift()
{
    deadline = Clock::time_point::max();
}

bool spent()
{
    return (deadline != Clock::time_point::max() && Clock::now() > deadline) || writeSpent();
}

} // namespace quillora::backend::statement_budget
