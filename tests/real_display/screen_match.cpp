#include "screen_match.h"

#include <QDeadlineTimer>
#include <QTest>

namespace quillora::testing {

double sameness(const QImage& a, const QImage& b, int tolerance)
{
    if (a.isNull() || a.size() != b.size())
        return 0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 same = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int column = 0; column < x.width(); ++column) {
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
        if (deadline.hasExpired())
            return false;
        QTest::qWait(100);
    }
    return true;
}

} // namespace quillora::testing
