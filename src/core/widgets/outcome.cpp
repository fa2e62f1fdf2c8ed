/*
 * Records the first answer and queues the waiting task's resumption. Later answers are dropped, so
 * the handle is never resumed twice.
 */
#include "core/widgets/outcome.h"

#include <QCoreApplication>

namespace quillora::widgets::detail {

void Outcome::complete(std::optional<QVariant> answer)
{
    if (done)
        return;
    done = true;
    value = std::move(answer);
    if (const std::coroutine_handle<> handle = waiter)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
}

} // namespace quillora::widgets::detail
