#pragma once

#include <string>

namespace quillora::backend {

// The caller on whose behalf this thread's writes run: set for the length of each request, empty for the
// server's own writes (set-up, seeding, its bookkeeping). A store with a single writer shares the writer's turns
// among callers and holds each caller's write to its budget (statement_budget::writeLimit()); the server's own
// writes have none.
namespace write_caller {

class Scope {
public:
    explicit Scope(std::string caller);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    std::string m_previous;
};

const std::string& current();

} // namespace write_caller

} // namespace quillora::backend
