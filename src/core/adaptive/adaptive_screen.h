#pragma once

#include "core/adaptive/screen_shape.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QStackedLayout;

namespace quillora::adaptive {

// Shows one of two contents by the window's shape: the mobile one on narrow or short windows, the wide
// one otherwise, switching whenever the window's size changes. Each content is built the first time it is
// needed and then kept, so a screen keeps its state across switches.
class AdaptiveScreen : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<std::unique_ptr<QWidget>()>;

    AdaptiveScreen(Builder mobile, Builder wide, QWidget* parent = nullptr);

    // The shape of the window a widget sits in, judged by the process-wide record of window sizes.
    static ScreenShape of(const QWidget* context);
    static bool isMobile(const QWidget* context) { return of(context) == ScreenShape::mobile; }

    ScreenShape shape() const { return m_shape; }
    QWidget* current() const;

Q_SIGNALS:
    void shapeChanged(ScreenShape shape);

private:
    void judge(QSize windowSize);

    Builder m_mobileBuilder;
    Builder m_wideBuilder;
    QPointer<QWidget> m_mobile;
    QPointer<QWidget> m_wide;
    QStackedLayout* m_stack;
    ScreenShape m_shape = ScreenShape::mobile;
    bool m_shown = false;
};

} // namespace quillora::adaptive
