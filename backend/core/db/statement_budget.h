#pragma once

#include <chrono>

struct sqlite3;

namespace quillora::backend {

// The time one statement may work. Past it, SQLite's progress handler stops the statement and the pattern
// function refuses its next row, both with SQLITE_INTERRUPT (answered as 57014), so that no caller's query holds
// a connection or the write lock for long. The limit is the process's; the clock runs per thread, from the first
// step of each statement. The server's own statements run through Connection::exec, which has no limit.
//
// A caller's bulk write on the single writer (one that has changed at least 100 rows) has a budget of its own
// besides, over all its statements together (the writer is held for the whole write): once it has passed, the
// running statement stops as above and the next one does not start.
namespace statement_budget {

void setLimit(std::chrono::milliseconds limit); // zero or less: no limit
std::chrono::milliseconds limit();
void setWriteLimit(std::chrono::milliseconds limit); // zero or less: no limit
std::chrono::milliseconds writeLimit();
// The caller's write run on this thread starts its time now, until endWrite().
void beginWrite();
void endWrite();
// The write begun on this thread has changed one more row.
void rowChanged();
// Whether the write begun on this thread is a bulk write that has used up its time.
bool writeSpent();
// Hooks the progress handler onto a connection.
void install(sqlite3* db);
// The statement about to take its first step on this thread starts its time now.
void start();
// The statements that follow on this thread, until the next start(), run without a limit.
void lift();
// Whether the current statement has used up its time.
bool spent();

} // namespace statement_budget

} // namespace quillora::backend
