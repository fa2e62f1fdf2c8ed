/*
 * Switches a stack between a mobile and a wide content as the window's size changes. The size
 * watch calls judge(), which asks a shape record shared by the whole process, builds the content
 * if needed and brings it to the front. The signal comes last, so receivers already find the new
 * content in current().
 */
#include "core/adaptive/adaptive_screen.h"

#include "core/adaptive/window_size_watch.h"

#include <QStackedLayout>

namespace quillora::adaptive {
namespace {
ShapeRecord& processRecord()
{
    static ShapeRecord record;
    return record;
}
} // namespace

ScreenShape AdaptiveScreen::of(const QWidget* context)
{
    return processRecord().judge(context->window()->size());
}

AdaptiveScreen::AdaptiveScreen(Builder mobile, Builder wide, QWidget* parent)
    : QWidget(parent)
    , m_mobileBuilder(std::move(mobile))
    , m_wideBuilder(std::move(wide))
    , m_stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("adaptiveScreen"));
    m_stack->setContentsMargins(0, 0, 0, 0);
    // Judged once the screen is shown in its window, and again on every change of the window's size.
    new WindowSizeWatch(this, [this](QSize size) { judge(size); });
}

QWidget* AdaptiveScreen::current() const
{
    return m_stack->currentWidget();
}

void AdaptiveScreen::judge(QSize windowSize)
{
    const ScreenShape shape = processRecord().judge(windowSize);
    QPointer<QWidget>& slot = shape == ScreenShape::wide ? m_wide : m_mobile;
    // The slot is also empty when its content was deleted elsewhere; it is then built again.
    if (!slot) {
        const Builder& build = shape == ScreenShape::wide ? m_wideBuilder : m_mobileBuilder;
        slot = build().release();
        m_stack->addWidget(slot);
    }
    m_stack->setCurrentWidget(slot);
    // The first judgement signals even for mobile, which m_shape already holds from the start.
    const bool changed = shape != m_shape || !m_shown;
    m_shape = shape;
    m_shown = true;
    if (changed)
        Q_EMIT shapeChanged(shape);
}

} // namespace quillora::adaptive
