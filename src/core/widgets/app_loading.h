#pragma once

#include <QWidget>

namespace quillora::widgets {

class LogoMark;
class PingPong;

// The loading view: a centred logo mark that pulses softly (scale 0.94 to 1, opacity 0.55 to 1), and is
// shown still when animations are off.
class AppLoading : public QWidget {
    Q_OBJECT
public:
    explicit AppLoading(double size = 48, QWidget* parent = nullptr);

    LogoMark* mark() const { return m_mark; }
    bool pulsing() const;

private:
    LogoMark* m_mark;
    PingPong* m_pulse;
};

} // namespace quillora::widgets
