#pragma once

#include "data/local/download_state.h"

#include <QByteArray>

#include <optional>

namespace quillora::sync {

// One answer of the sync service as read: what to store, the checkpoint it reaches and whether more follows.
struct PulledAnswer {
    local::DownloadAnswer stored;
    qint64 checkpoint = 0;
    bool hasMore = false;
};

// Reads the body of a pull's answer; none when it is cut short or is no answer.
std::optional<PulledAnswer> parsePulledAnswer(const QByteArray& body);

} // namespace quillora::sync
