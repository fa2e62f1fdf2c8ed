/*
 * Shows a logo mark in the middle of the widget and drives its scale and opacity from one
 * repeating animation value.
 */
#include "core/widgets/app_loading.h"

#include "core/widgets/logo_mark.h"
#include "core/widgets/motion.h"

#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace quillora::widgets {

AppLoading::AppLoading(double size, QWidget* parent)
    : QWidget(parent)
    , m_mark(new LogoMark(size, this))
{
    setObjectName(QStringLiteral("appLoading"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_mark, 0, Qt::AlignCenter);
    // Both properties share t, so they peak together: t = 0.5 gives scale 0.97 and opacity 0.775.
    m_pulse = new PingPong(this, 1400ms, 1.0, [this](double t) {
        m_mark->setPaintScale(0.94 + 0.06 * t);
        m_mark->setPaintOpacity(0.55 + 0.45 * t);
    });
}

bool AppLoading::pulsing() const
{
    return m_pulse->running();
}

} // namespace quillora::widgets
