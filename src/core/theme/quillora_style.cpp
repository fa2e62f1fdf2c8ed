/*
 * Adapts Qt's Fusion style to the application theme: it paints check boxes and radio buttons in
 * theme colours, fixes their size, delays one costly standard icon and recolours the hints of
 * input fields. Whatever it doesn't handle goes to the base style. Colours are read from the
 * current theme when painting, or when the delayed hint update runs.
 */
#include "core/theme/quillora_style.h"

#include "core/theme/deferred_icon.h"
#include "core/theme/icon.h"
#include "core/theme/quillora_theme.h"

#include "core/theme/tones.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextEdit>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace quillora::theme {
namespace {

constexpr int indicatorSize = 18;

} // namespace

QuilloraStyle::QuilloraStyle()
    : QProxyStyle(QStyleFactory::create(u"Fusion"_s))
{
}

QIcon QuilloraStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    // A call with a style option isn't deferred, because the option may be gone by the time the
    // icon is drawn.
    if (icon != SP_ToolBarHorizontalExtensionButton || option)
        return QProxyStyle::standardIcon(icon, option, widget);
    // The icon can outlive both the style and the widget, hence the QPointers: without the style
    // it is empty, without the widget the lookup gets null.
    return deferredIcon([style = QPointer<const QuilloraStyle>(this), widget = QPointer<const QWidget>(widget)] {
        // The qualified call skips this override; a plain one would return another deferred icon,
        // which would ask again on drawing without end.
        return style ? style->QProxyStyle::standardIcon(SP_ToolBarHorizontalExtensionButton, nullptr, widget.data())
                     : QIcon();
    });
}

void QuilloraStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    if (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const Theme& theme = currentTheme();
    const bool enabled = option->state & State_Enabled;
    // A partly checked box counts as on: it is filled like a checked one and differs only in its
    // mark.
    const bool on = option->state & (State_On | State_NoChange);
    QColor edge = theme.color(on ? ColorRole::primary : ColorRole::onSurfaceVariant);
    if (!enabled)
        edge = withAlpha(theme.color(ColorRole::onSurface), 0.38);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Leaves room for the 2 pixel pen, which is centred on the edge: an 18 pixel indicator gives a
    // box of 14 and an outline 16 across.
    const QRectF box = QRectF(option->rect).adjusted(2, 2, -2, -2);
    if (element == PE_IndicatorRadioButton) {
        painter->setPen(QPen(edge, 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(box);
        if (on) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(edge);
            // A quarter of the ring's width as radius: 3.5 for a box of 14, so the dot is 7
            // across.
            const double r = box.width() / 4;
            painter->drawEllipse(box.center(), r, r);
        }
    } else if (on) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(edge);
        // Without a pen the fill has to grow by 1 on each side to match the outer size of the
        // unchecked outline.
        painter->drawRoundedRect(box.adjusted(-1, -1, 1, 1), 2, 2);
        // The disabled fill is translucent text colour, so the mark takes the surface colour
        // instead of onPrimary.
        const QColor mark = enabled ? theme.color(ColorRole::onPrimary) : theme.color(ColorRole::surface);
        Icon::paint(*painter, box, option->state & State_NoChange ? u"remove"_s : u"check"_s, mark);
    } else {
        painter->setPen(QPen(edge, 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(box, 2, 2);
    }
    painter->restore();
}

int QuilloraStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
        return indicatorSize;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

void QuilloraStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    // The casts also match subclasses, so a QSpinBox counts through QAbstractSpinBox. Other
    // widgets get the base polish only.
    const bool field = qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget)
        || qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget)
        || qobject_cast<QComboBox*>(widget);
    if (!field)
        return;
    // The style sheet gives hints the text colour at half strength once it has polished the field: the hint
    // takes the secondary text colour after that.
    QTimer::singleShot(0, widget, [widget] {
        // Runs from the event loop, after polishing. The widget is the timer's context object, so
        // the call is dropped if the widget is destroyed first and the captured pointer is valid
        // here.
        const QColor hint = currentTheme().color(ColorRole::onSurfaceVariant);
        // Avoids setting an unchanged palette, which would mean needless change events and
        // repaints.
        if (widget->palette().color(QPalette::PlaceholderText) == hint)
            return;
        // Changes one role in a copy, keeping the palette's other colours.
        QPalette palette = widget->palette();
        palette.setColor(QPalette::PlaceholderText, hint);
        widget->setPalette(palette);
    });
}

} // namespace quillora::theme
