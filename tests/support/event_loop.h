#pragma once

#include <QCoreApplication>
#include <QEvent>

namespace quillora::testing {

// Runs what the event loop already holds (posted events, queued signals, deferred deletes, coroutines resumed by
// them) and what that posts in turn, a few rounds deep, without waiting for any time to pass. For what only a
// timer, another thread or the network brings, wait on its condition (QTRY_*) instead.
inline void settle(int rounds = 4)
{
    for (int round = 0; round < rounds; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

} // namespace quillora::testing
