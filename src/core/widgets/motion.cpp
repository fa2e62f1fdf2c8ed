/*
 * Drives the endless and the one-time animations of the widgets, both obeying the application's
 * animation switch. The endless one turns a looping timeline into eased values for a callback. The
 * entrance passes from delay to animation to rest, feeding each step to a graphics effect that
 * draws the child faded, shifted and scaled. Removing that effect is what marks the entrance as
 * finished. Switching animations off midway takes either kind straight to its resting state.
 */
#include "core/widgets/motion.h"

#include "core/adaptive/motion.h"
#include "core/widgets/logo_mark.h"

#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace quillora::widgets {
namespace {
// The usual ease-in-out: slow at both ends.
QEasingCurve easeInOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}
} // namespace

PingPong::PingPong(
    QObject* parent, std::chrono::milliseconds perDirection, double restValue, std::function<void(double)> apply)
    : QObject(parent)
    , m_animation(new QVariantAnimation(this))
    , m_rest(restValue)
    , m_apply(std::move(apply))
{
    // One loop covers both directions, so 3000 ms per direction makes a 6000 ms loop that peaks at
    // its middle.
    m_animation->setDuration(int(2 * perDirection.count()));
    m_animation->setStartValue(0.0);
    m_animation->setKeyValueAt(0.5, 1.0);
    m_animation->setEndValue(0.0);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        static const QEasingCurve curve = easeInOut();
        // The timeline itself is linear and the curve is applied to its value, so each direction
        // is eased separately. A quarter of the way up, 0.25 becomes about 0.13. An easing curve
        // on the animation would stretch over the whole loop instead.
        m_apply(curve.valueForProgress(value.toDouble()));
    });
    connect(&adaptive::Motion::instance(), &adaptive::Motion::animationsEnabledChanged, this, &PingPong::follow);
    // Applies the current switch at once, so the callback already runs during construction when
    // animations are off.
    follow(adaptive::animationsEnabled());
}

bool PingPong::running() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void PingPong::follow(bool enabled)
{
    if (enabled) {
        if (!running())
            m_animation->start();
        return;
    }
    m_animation->stop();
    // Stopping alone would leave the last value reached, somewhere between 0 and 1.
    m_apply(m_rest);
}

void MotionEffect::set(double opacity, double offsetY, double scale)
{
    m_opacity = opacity;
    m_offsetY = offsetY;
    m_scale = scale;
    update();
}

QRectF MotionEffect::boundingRectFor(const QRectF& rect) const
{
    // Grows only downwards, where the shift draws outside the source: an offset of 14 makes a 100
    // high area 114 high.
    return rect.adjusted(0, 0, 0, qMax(0.0, m_offsetY));
}

void MotionEffect::draw(QPainter* painter)
{
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
    const QRectF source = sourceBoundingRect(Qt::LogicalCoordinates);
    painter->save();
    painter->setOpacity(painter->opacity() * m_opacity);
    // The steps act on the pixmap in reverse order: centre to origin, scale, then back with the
    // shift added. With the centre at x 50 and scale 0.9, x 0 lands on 5. The shift comes outside
    // the scaling, so it stays in full pixels.
    painter->translate(source.center() + QPointF(0, m_offsetY));
    painter->scale(m_scale, m_scale);
    painter->translate(-source.center());
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

Entrance::Entrance(QWidget* child, Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("entrance"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    // Without an effect atRest() is true from the start, while started() stays false.
    if (!adaptive::animationsEnabled())
        return;
    m_effect = new MotionEffect(this);
    setGraphicsEffect(m_effect);
    // Progress 0 means opacity 0, which keeps the child invisible during the delay.
    show(0);
    connect(&adaptive::Motion::instance(), &adaptive::Motion::animationsEnabledChanged, this, [this](bool on) {
        if (!on)
            rest();
    });
    if (m_options.delay.count() <= 0) {
        start();
        return;
    }
    // The timer belongs to this widget: taken away before the delay ends, it never starts the animation.
    m_delay = new QTimer(this);
    m_delay->setSingleShot(true);
    m_delay->setInterval(m_options.delay);
    connect(m_delay, &QTimer::timeout, this, &Entrance::start);
    m_delay->start();
}

void Entrance::start()
{
    m_started = true;
    if (!m_effect || !adaptive::animationsEnabled()) {
        rest();
        return;
    }
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(int(m_options.duration.count()));
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setEasingCurve(m_options.curve);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { show(v.toDouble()); });
    connect(m_animation, &QVariantAnimation::finished, this, &Entrance::rest);
    m_animation->start();
}

void Entrance::show(double progress)
{
    if (!m_effect)
        return;
    const double scale = m_options.startScale == 1 ? 1 : m_options.startScale + (1 - m_options.startScale) * progress;
    // Opacity is full from two thirds of the progress on. At progress 0.5 with a rise of 14, the
    // child is drawn at 0.75 opacity, 7 pixels low.
    m_effect->set(qMin(1.0, 1.5 * progress), m_options.rise * (1 - progress), scale);
}

// Ends the entrance from whichever stage it is in. Clearing the graphics effect deletes it, which
// also nulls the guarded m_effect; later calls to show() then do nothing.
void Entrance::rest()
{
    if (m_delay)
        m_delay->stop();
    if (m_animation)
        m_animation->stop();
    // Without the effect the child is drawn directly, exactly at rest.
    setGraphicsEffect(nullptr);
}

BreathingScale::BreathingScale(LogoMark* mark, double amount, std::chrono::milliseconds period, QWidget* parent)
    : QWidget(parent)
    , m_mark(mark)
{
    setObjectName(QStringLiteral("breathingScale"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mark, 0, Qt::AlignCenter);
    // The resting value 0 gives scale 1, and an amount of 0.02 peaks at 1.02. Being a child of
    // this widget, the animation ends with it.
    new PingPong(this, period, 0.0, [mark, amount](double t) { mark->setPaintScale(1 + amount * t); });
}

} // namespace quillora::widgets
