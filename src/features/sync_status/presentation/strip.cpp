#include "features/sync_status/presentation/strip.h"

#include "core/adaptive/motion.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace quillora::sync_status {

namespace {

constexpr std::chrono::milliseconds colourDuration {200};

} // namespace

Strip::Strip(const QString& objectName, std::chrono::milliseconds heightDuration, QWidget* parent)
    : QWidget(parent)
    , m_colour(new QVariantAnimation(this))
{
    setObjectName(objectName);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(16, 6, 8, 6);
    m_row->setSpacing(8);
    m_icon = new widgets::IconView(u"sync"_s, 16, theme::ColorRole::onSurfaceVariant, this);
    m_row->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_text = widgets::makeLabel({}, theme::TextStyle::bodySmall, this);
    m_text->setObjectName(objectName + u"_text"_s);
    // A long text wraps instead of widening the window.
    m_text->setWordWrap(true);
    m_row->addWidget(m_text, 1, Qt::AlignVCenter);

    m_colour->setDuration(int(colourDuration.count()));
    connect(m_colour, &QVariantAnimation::valueChanged, this, [this](const QVariant& colour) {
        m_background = colour.value<QColor>();
        update();
    });
    if (heightDuration.count() > 0) {
        m_height = new QVariantAnimation(this);
        m_height->setDuration(int(heightDuration.count()));
        // Anchored at the top: the strip shows its upper part while it grows.
        connect(m_height, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& height) { setMaximumHeight(height.toInt()); });
        connect(m_height, &QVariantAnimation::finished, this, [this] {
            setMaximumHeight(QWIDGETSIZE_MAX);
            if (!m_shown)
                setVisible(false);
        });
    }
    setVisible(false);
}

QString Strip::text() const
{
    return m_shown ? m_text->text() : QString();
}

void Strip::showStrip(
    const QString& icon, const QString& text, theme::ColorRole background, theme::ColorRole foreground)
{
    m_icon->setName(icon);
    m_icon->setColor(foreground);
    m_text->setText(text);
    m_text->setStyleSheet(u"color: %1;"_s.arg(theme::themeColor(foreground).name()));
    const QColor target = theme::themeColor(background);
    const bool animate = adaptive::animationsEnabled();
    const bool appearing = !m_shown;
    m_shown = true;
    m_colour->stop();
    if (animate && !appearing && target != m_background) {
        m_colour->setStartValue(m_background);
        m_colour->setEndValue(target);
        m_colour->start();
    } else {
        m_background = target;
        update();
    }
    if (!appearing && !(m_height && m_height->state() == QAbstractAnimation::Running))
        return;
    setVisible(true);
    if (m_height && animate)
        animateHeight(m_height->state() == QAbstractAnimation::Running ? height() : 0, sizeHint().height());
}

void Strip::hideStrip()
{
    if (!m_shown)
        return;
    m_shown = false;
    if (m_height && adaptive::animationsEnabled() && isVisible()) {
        animateHeight(height(), 0);
        return;
    }
    if (m_height)
        m_height->stop();
    setMaximumHeight(QWIDGETSIZE_MAX);
    setVisible(false);
}

void Strip::animateHeight(int from, int to)
{
    m_height->stop();
    m_height->setStartValue(from);
    m_height->setEndValue(to);
    setMaximumHeight(from);
    m_height->start();
}

void Strip::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    QWidget::paintEvent(event);
}

} // namespace quillora::sync_status
