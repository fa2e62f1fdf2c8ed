#pragma once

#include <QVariant>

#include <coroutine>
#include <memory>
#include <optional>

namespace quillora::widgets::detail {

// The one answer of a modal panel, shared by the panel and the task waiting for it. The waiting task
// goes on from the event loop, never from inside the control that gave the answer.
struct Outcome {
    bool done = false;
    std::optional<QVariant> value;
    std::coroutine_handle<> waiter;

    void complete(std::optional<QVariant> answer);
};

struct OutcomeAwaiter {
    std::shared_ptr<Outcome> outcome;
    bool await_ready() const noexcept { return outcome->done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { outcome->waiter = handle; }
    std::optional<QVariant> await_resume() const { return outcome->value; }
};

} // namespace quillora::widgets::detail
