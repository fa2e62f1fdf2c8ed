#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>

namespace quillora::attendance {

// A single-choice row of joined segments, one per (label, object name), with `chosen` checked; a click on a
// segment checks it and reports its index. Stacked, the segments stand one under the other at full width (for
// narrow windows, where long labels would not fit side by side).
QWidget* makeSegmentedChoice(const QList<std::pair<QString, QString>>& segments, int chosen,
    std::function<void(int)> onChosen, QWidget* parent = nullptr, bool stacked = false);

} // namespace quillora::attendance
