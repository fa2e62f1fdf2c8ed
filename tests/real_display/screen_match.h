#pragma once

#include <QImage>

#include <chrono>
#include <functional>

namespace quillora::testing {

// The share of pixels that look the same in both pictures (no channel apart by more than `tolerance`), allowing
// for anti-aliasing and a text cursor; 0 for pictures of different sizes.
double sameness(const QImage& a, const QImage& b, int tolerance = 40);

// Whether `condition` holds within `timeout`, tried every 100 ms. Unlike QTRY_*, which counts its steps rather
// than the time, so that a condition taking a screenshot (about half a second) would be tried for minutes.
bool within(std::chrono::milliseconds timeout, const std::function<bool()>& condition);

} // namespace quillora::testing
