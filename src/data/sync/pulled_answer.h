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
    // Where the changes sit in the answer's text, to read once the next pull is on its way.
    qsizetype changesFrom = 0;
    qsizetype changesTo = 0;
};

// Reads an answer without its changes: the position it moves the buckets to, whether more follows and the
// buckets' summaries (a light pass over the changes' text); none when it is cut short or is no answer.
std::optional<PulledAnswer> readAnswerHead(const QByteArray& body);
// Reads the changes of an answer whose head was read; false when they are no list of changes.
bool readAnswerChanges(const QByteArray& body, PulledAnswer& answer);
// Reads the body of a pull's answer in full; none when it is cut short or is no answer.
std::optional<PulledAnswer> parsePulledAnswer(const QByteArray& body);

} // namespace quillora::sync
