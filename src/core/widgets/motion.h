#pragma once

#include <QEasingCurve>
#include <QGraphicsEffect>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>

class QTimer;
class QVariantAnimation;

namespace quillora::widgets {

class LogoMark;

// A value that runs from 0 to 1 and back without end, eased in and out, while animations are on; when
// they are off it stops and reports its resting value.
class PingPong : public QObject {
    Q_OBJECT
public:
    PingPong(
        QObject* parent, std::chrono::milliseconds perDirection, double restValue, std::function<void(double)> apply);

    bool running() const;

private:
    void follow(bool enabled);

    QVariantAnimation* m_animation;
    double m_rest;
    std::function<void(double)> m_apply;
};

// Draws a widget moved down, scaled about its centre and faded; the entrance animation drives it.
class MotionEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    using QGraphicsEffect::QGraphicsEffect;

    void set(double opacity, double offsetY, double scale);
    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    double m_opacity = 1;
    double m_offsetY = 0;
    double m_scale = 1;
};

// Brings its child in once: after the delay, over the duration, with opacity min(1, 1.5 v), rising from
// `rise` pixels below its place and growing from the start scale (v the eased progress). With animations
// off the child is shown at rest at once.
class Entrance : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::chrono::milliseconds delay {0};
        std::chrono::milliseconds duration {520};
        double rise = 14;
        double startScale = 1;
        QEasingCurve curve {QEasingCurve::OutCubic};
    };

    Entrance(QWidget* child, Options options, QWidget* parent = nullptr);

    bool started() const { return m_started; }
    bool atRest() const { return m_effect == nullptr; }

private:
    void start();
    void show(double progress);
    void rest();

    Options m_options;
    QPointer<MotionEffect> m_effect;
    QTimer* m_delay = nullptr;
    QVariantAnimation* m_animation = nullptr;
    bool m_started = false;
};

// Lets a logo mark breathe: scaled by 1 + amount × (eased value from 0 to 1 and back), one way per period.
// With animations off the mark is shown unscaled.
class BreathingScale : public QWidget {
    Q_OBJECT
public:
    BreathingScale(LogoMark* mark, double amount = 0.02, std::chrono::milliseconds period = std::chrono::seconds(3),
        QWidget* parent = nullptr);

    LogoMark* mark() const { return m_mark; }

private:
    LogoMark* m_mark;
};

} // namespace quillora::widgets
