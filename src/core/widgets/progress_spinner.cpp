/*
 * Draws a turning 270 degree arc, as a widget and as an icon for buttons, with paintArc serving
 * both. The rotation is computed from the clock at each paint, so no angle is stored and the
 * repaints only set how smooth it looks. The widget is driven by a timer that runs while it is
 * visible and animations are on; the icon engine instead has each paint request the next.
 */
#include "core/widgets/progress_spinner.h"

#include "core/adaptive/motion.h"

#include <QDateTime>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace quillora::widgets {
namespace {

constexpr int turnMs = 1000;

void paintArc(QPainter& painter, const QRectF& rect, double stroke, QColor color)
{
    // A clock reading 250 ms into the turn gives 250 / 1000 * 360 = 90 degrees, which is also the
    // resting angle. Arcs painted at the same moment share the same angle.
    const double angle
        = adaptive::animationsEnabled() ? double(QDateTime::currentMSecsSinceEpoch() % turnMs) / turnMs * 360.0 : 90.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // The pen is centred on its path, so the rectangle shrinks by half the stroke on each side; a
    // stroke of 2 insets it by 1 and keeps the line inside.
    const QRectF arc = rect.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the negated start
    // makes the arc turn clockwise.
    painter.drawArc(arc, int(-angle * 16), 270 * 16);
    painter.restore();
}

class SpinnerIconEngine final : public QIconEngine {
public:
    SpinnerIconEngine(double stroke, theme::Icon::Color color, QWidget* repaint)
        : m_stroke(stroke)
        , m_color(std::move(color))
        , m_repaint(repaint)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor color = theme::resolveColor(m_color);
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.38f);
        paintArc(*painter, rect, m_stroke, color);
        // The chain ends by itself once the icon is no longer painted. The widget is also the
        // timer's context, so a call still pending is dropped when it is destroyed.
        if (m_repaint && adaptive::animationsEnabled())
            QTimer::singleShot(16, m_repaint.data(), [w = m_repaint] { w->update(); });
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        if (size.isEmpty())
            return {};
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new SpinnerIconEngine(m_stroke, m_color, m_repaint); }
    QString key() const override { return ProgressSpinner::iconName; }
    // `QIcon::name()` of the arc, so that a button can be asked whether it shows it.
    QString iconName() override { return key(); }

private:
    double m_stroke;
    theme::Icon::Color m_color;
    QPointer<QWidget> m_repaint;
};

} // namespace

ProgressSpinner::ProgressSpinner(double size, double stroke, theme::Icon::Color color, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
    , m_stroke(stroke)
    , m_color(std::move(color))
    , m_timer(new QTimer(this))
{
    setObjectName(u"progressSpinner"_s);
    setFixedSize(sizeHint());
    m_timer->setInterval(16);
    connect(m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    // Covers a switch of the setting while the spinner is on screen, which showEvent would miss;
    // the final update draws the arc at rest after the timer stops.
    connect(&adaptive::Motion::instance(), &adaptive::Motion::animationsEnabledChanged, this, [this](bool on) {
        if (on && isVisible())
            m_timer->start();
        else
            m_timer->stop();
        update();
    });
}

QSize ProgressSpinner::sizeHint() const
{
    const int side = int(std::ceil(m_size));
    return {side, side};
}

QIcon ProgressSpinner::icon(double stroke, theme::Icon::Color color, QWidget* repaint)
{
    return QIcon(new SpinnerIconEngine(stroke, std::move(color), repaint));
}

void ProgressSpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintArc(painter, rect(), m_stroke, theme::resolveColor(m_color));
}

void ProgressSpinner::showEvent(QShowEvent*)
{
    if (adaptive::animationsEnabled())
        m_timer->start();
}

void ProgressSpinner::hideEvent(QHideEvent*)
{
    m_timer->stop();
}

} // namespace quillora::widgets
