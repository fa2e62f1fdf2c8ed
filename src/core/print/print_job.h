#pragma once

#include <atomic>
#include <memory>
#include <stdexcept>

namespace quillora::print {

// One print as it goes: how many pages of the document are made, and whether the person cancelled. Written by
// the thread that builds the document and read by the interface, so every member is atomic.
class PrintJob {
public:
    void setPages(int done, int total);
    [[nodiscard]] int pagesDone() const { return m_done.load(); }
    [[nodiscard]] int pageCount() const { return m_total.load(); }

    void cancel() { m_cancelled.store(true); }
    [[nodiscard]] bool isCancelled() const { return m_cancelled.load(); }
    // Throws PrintCancelled once the job is cancelled.
    void throwIfCancelled() const;

private:
    std::atomic<int> m_done {0};
    std::atomic<int> m_total {0};
    std::atomic<bool> m_cancelled {false};
};

// A document whose making the person cancelled.
class PrintCancelled : public std::runtime_error {
public:
    PrintCancelled();
};

// The print the interface is making now (null when none): the documents built meanwhile report to it. Set for
// the time of one print by PrintJobScope; interface thread only.
[[nodiscard]] std::shared_ptr<PrintJob> currentPrintJob();

class PrintJobScope {
public:
    explicit PrintJobScope(std::shared_ptr<PrintJob> job);
    ~PrintJobScope();
    PrintJobScope(const PrintJobScope&) = delete;
    PrintJobScope& operator=(const PrintJobScope&) = delete;

private:
    std::shared_ptr<PrintJob> m_job;
    std::shared_ptr<PrintJob> m_previous;
};

} // namespace quillora::print
