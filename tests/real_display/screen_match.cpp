/*
 * Compares screenshots and waits for conditions by polling, with the Qt event loop running between
 * tries. One comparison gives the share of pixels that are nearly equal; the other is exact and
 * forgives only a change small enough to be a text cursor. The wait for a still screen builds on
 * the exact one, setting each round of pictures against the round before. No state is kept between
 * calls.
 */
#include "screen_match.h"

#include <QDeadlineTimer>
#include <QTest>

#include <algorithm>

namespace quillora::testing {

double sameness(const QImage& a, const QImage& b, int tolerance)
{
    // A null `b` beside a real `a` fails the size test, so the division below never meets an empty
    // picture.
    if (a.isNull() || a.size() != b.size())
        return 0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 same = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int column = 0; column < x.width(); ++column) {
            // The limit is inclusive and holds per channel: at 40, reds of 200 and 240 are close,
            // 200 and 241 are not.
            const bool close = std::abs(qRed(p[column]) - qRed(q[column])) <= tolerance
                && std::abs(qGreen(p[column]) - qGreen(q[column])) <= tolerance
                && std::abs(qBlue(p[column]) - qBlue(q[column])) <= tolerance;
            same += close;
        }
    }
    return double(same) / (double(x.width()) * x.height());
}

bool within(std::chrono::milliseconds timeout, const std::function<bool()>& condition)
{
    const QDeadlineTimer deadline(timeout);
    while (!condition()) {
        // The deadline is read only after a failed try, so the condition runs at least once even
        // with a zero timeout, and a slow one can overrun it.
        if (deadline.hasExpired())
            return false;
        QTest::qWait(100);
    }
    return true;
}

bool stillAlike(const QImage& a, const QImage& b)
{
    if (a.isNull() || b.isNull() || a.size() != b.size())
        return false;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    // A text cursor is a line a pixel or two wide and a line of text high: a wider or taller change is not one.
    constexpr int cursorWidth = 3;
    constexpr int cursorHeight = 64;
    int left = x.width();
    int right = -1;
    int top = -1;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int column = 0; column < x.width(); ++column) {
            // The mask drops the alpha byte; colours must match exactly here, without a tolerance.
            if ((p[column] & RGB_MASK) == (q[column] & RGB_MASK))
                continue;
            // Rows run downwards, so the first difference fixes the top, while later rows may
            // still widen the strip either way.
            if (top < 0)
                top = row;
            left = std::min(left, column);
            right = std::max(right, column);
            // Differences in columns 10 to 12 span 2 and pass; one in column 13 as well makes 3
            // and fails.
            if (right - left >= cursorWidth || row - top >= cursorHeight)
                return false;
        }
    }
    return true;
}

bool standsStill(
    std::chrono::milliseconds timeout, const std::function<QList<QImage>()>& grab, std::chrono::milliseconds interval)
{
    const QDeadlineTimer deadline(timeout);
    QList<QImage> last = grab();
    while (true) {
        QTest::qWait(int(interval.count()));
        const QList<QImage> now = grab();
        // A window opening or closing between rounds changes the count and so counts as movement.
        bool alike = now.size() == last.size();
        for (qsizetype at = 0; alike && at < now.size(); ++at)
            alike = stillAlike(now[at], last[at]);
        if (alike)
            return true;
        if (deadline.hasExpired())
            return false;
        last = now;
    }
}

} // namespace quillora::testing
