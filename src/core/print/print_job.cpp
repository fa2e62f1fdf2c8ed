#include "core/print/print_job.h"

namespace quillora::print {
namespace {

std::shared_ptr<PrintJob>& current()
{
    static std::shared_ptr<PrintJob> job;
    return job;
}

} // namespace

void PrintJob::setPages(int done, int total)
{
    m_total.store(total);
    m_done.store(done);
}

void PrintJob::throwIfCancelled() const
{
    if (isCancelled())
        throw PrintCancelled();
}

PrintCancelled::PrintCancelled()
    : std::runtime_error("print_cancelled")
{
}

std::shared_ptr<PrintJob> currentPrintJob()
{
    return current();
}

PrintJobScope::PrintJobScope(std::shared_ptr<PrintJob> job)
    : m_job(std::move(job))
    , m_previous(current())
{
    current() = m_job;
}

PrintJobScope::~PrintJobScope()
{
    // Another print may have started and ended meanwhile: only this scope's own job is taken back.
    if (current() == m_job)
        current() = m_previous;
}

} // namespace quillora::print
