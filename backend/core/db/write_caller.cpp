/*
 * Keeps one caller name per thread; a Scope swaps its own in and puts the previous one back, so
 * scopes can nest.
 */
#include "db/write_caller.h"

#include <utility>

namespace quillora::backend::write_caller {

namespace {

thread_local std::string writeCallerOfThread;

} // namespace

Scope::Scope(std::string caller)
    : m_previous(std::exchange(writeCallerOfThread, std::move(caller)))
{
}

Scope::~Scope()
{
    writeCallerOfThread = std::move(m_previous);
}

const std::string& current()
{
    return writeCallerOfThread;
}

} // namespace quillora::backend::write_caller
