/*
 * Lays out the optional icon, the caption, the value and the arrow in a row and paints the rounded
 * background behind them. setShown supplies the value and the active state that selects the fill,
 * while setTappable decides whether a mouse release becomes the tapped signal. The pill does not
 * act on a tap itself; that is left to whoever is connected to the signal.
 */
#include "core/widgets/filter_pill.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/one_line_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

using namespace Qt::StringLiterals;
using quillora::theme::ColorRole;
using quillora::theme::TextStyle;

namespace quillora::widgets {

FilterPill::FilterPill(const QString& label, const QString& icon, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"filterPicker"_s);
    setToolTip(label);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 8, 6);
    row->setSpacing(0);
    if (!icon.isEmpty()) {
        row->addWidget(new IconView(icon, 18, ColorRole::onSurfaceVariant, this));
        row->addSpacing(6);
    }
    // The row has no spacing, so the blank added here is what parts the caption from the value.
    auto* caption = makeLabel(uiTexts().labelledText(label, {}) + u' ', TextStyle::labelLarge, this);
    setTone(caption, Tone::muted);
    row->addWidget(caption);
    m_value = new OneLineLabel(OneLineLabel::Overflow::elide, this);
    m_value->setObjectName(u"filterPickerValue"_s);
    theme::setTextStyle(m_value, TextStyle::labelLarge);
    setBold(m_value);
    // Wide enough for a lesson's class, subject and period, and still within a phone's width with its caption.
    m_value->setMaximumWidth(280);
    m_value->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row->addWidget(m_value);
    row->addSpacing(2);
    row->addWidget(new IconView(u"arrow_drop_down"_s, 20, ColorRole::onSurfaceVariant, this));
    setCursor(Qt::PointingHandCursor);
}

QString FilterPill::shownValue() const
{
    return m_value->text();
}

void FilterPill::setTappable(bool tappable)
{
    // The cursor is a hint for the user; the stored flag is what mouseReleaseEvent tests.
    m_tappable = tappable;
    setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void FilterPill::setShown(const QString& value, bool active)
{
    m_value->setText(value);
    // A long value is cut to the pill's width: its full text shows on hover.
    m_value->setToolTip(value);
    m_active = active;
    // Setting the text refreshes the label, but the tint is drawn by the pill's own paintEvent,
    // which needs this request.
    update();
}

void FilterPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Colours are looked up at each paint rather than kept, so a repaint uses the theme's current
    // ones.
    QColor fill = theme::themeColor(ColorRole::surface);
    if (m_active) {
        fill = theme::themeColor(ColorRole::secondaryContainer);
        fill.setAlphaF(0.6f);
    }
    painter.setBrush(fill);
    painter.setPen(QPen(theme::themeColor(ColorRole::outlineVariant), 1));
    // The pen is 1 wide and centred on the outline, so half a unit of inset keeps the border
    // inside the widget. A pill of 100 by 32 gives a box of 99 by 31 with radius 15.5, which makes
    // the ends half circles.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
}

void FilterPill::mouseReleaseEvent(QMouseEvent* event)
{
    // The release reaches the widget that took the press even when the pointer has left it, so
    // letting go outside the pill cancels the tap.
    if (m_tappable && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

} // namespace quillora::widgets
