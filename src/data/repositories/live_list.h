#pragma once

#include "core/state/stream.h"
#include "data/local/power_sync_db.h"

#include <QList>

#include <functional>

namespace quillora::repositories {

// The live list `watch` gives while the local database is open; otherwise one empty list, without a query.
template <typename T> state::Stream<QList<T>> liveListOrEmpty(const std::function<state::Stream<QList<T>>()>& watch)
{
    if (local::powerSyncReady)
        return watch();
    return state::Stream<QList<T>>::create([](auto onValue, auto) {
        onValue(QList<T>());
        return std::function<void()>();
    });
}

} // namespace quillora::repositories
