#pragma once

#include <QImage>
#include <QList>

#include <chrono>
#include <functional>

namespace quillora::testing {

// The share of pixels that look the same in both pictures (no channel apart by more than `tolerance`), allowing
// for anti-aliasing and a text cursor; 0 for pictures of different sizes.
double sameness(const QImage& a, const QImage& b, int tolerance = 40);

// Whether `condition` holds within `timeout`, tried every 100 ms. Unlike QTRY_*, which counts its steps rather
// than the time, so that a condition taking a screenshot (about half a second) would be tried for minutes.
bool within(std::chrono::milliseconds timeout, const std::function<bool()>& condition);

// Whether two pictures of the same screen show the same thing: equal but for a blinking text cursor (whatever
// differs stands in one thin upright strip).
bool stillAlike(const QImage& a, const QImage& b);

// Whether what `grab` shows comes to rest within `timeout`: two pictures of it taken `interval` apart are alike
// (each of the pictures `grab` gives alike to the one before it); their animations have ended.
bool standsStill(std::chrono::milliseconds timeout, const std::function<QList<QImage>()>& grab,
    std::chrono::milliseconds interval = std::chrono::milliseconds(150));

} // namespace quillora::testing
