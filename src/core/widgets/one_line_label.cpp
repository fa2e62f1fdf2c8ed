/*
 * Draws a single line of text that adapts to the width it is given instead of asking for more. The
 * hints and the ignored width policy let a layout squeeze it freely, and painting then either cuts
 * the text or uses the reduced font from drawnFont().
 */
#include "core/widgets/one_line_label.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace quillora::widgets {

OneLineLabel::OneLineLabel(Overflow overflow, QWidget* parent)
    : QWidget(parent)
    , m_overflow(overflow)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void OneLineLabel::setText(const QString& text)
{
    m_text = text;
    setToolTip(text);
    updateGeometry();
    update();
}

void OneLineLabel::setHorizontalAlignment(Qt::Alignment alignment)
{
    // Vertical flags are dropped, since painting adds its own vertical centring.
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    update();
}

QFont OneLineLabel::drawnFont() const
{
    QFont drawn = font();
    if (m_overflow != Overflow::shrink || width() <= 0)
        return drawn;
    const double natural = QFontMetricsF(drawn).horizontalAdvance(m_text);
    if (natural > width()) {
        // A 12 point text 200 wide in a width of 100 gets 12 × 100 / 200 × 0.98 = 5.88 points. The
        // 0.98 leaves some slack, as text widths do not scale exactly with size. The floor keeps
        // the size positive.
        drawn.setPointSizeF(qMax(1.0, drawn.pointSizeF() * width() / natural * 0.98));
    }
    return drawn;
}

QSize OneLineLabel::sizeHint() const
{
    // Rounded up: a text whose advance was rounded down would not fit its own width and be cut.
    const QFontMetricsF metrics(font());
    return {int(std::ceil(metrics.horizontalAdvance(m_text))), QFontMetrics(font()).height()};
}

QSize OneLineLabel::minimumSizeHint() const
{
    return {0, QFontMetrics(font()).height()};
}

void OneLineLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFont drawn = drawnFont();
    painter.setFont(drawn);
    painter.setPen(palette().color(foregroundRole()));
    const QString shown
        = m_overflow == Overflow::elide ? QFontMetrics(drawn).elidedText(m_text, Qt::ElideRight, width()) : m_text;
    painter.drawText(rect(), m_alignment | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

} // namespace quillora::widgets
