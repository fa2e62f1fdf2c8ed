/*
 * Turns a whole frame into one button-like row. The constructor lays out icon, texts and chevron
 * and stores the callback; the release handler runs it for a left click that ends inside the
 * frame.
 */
#include "features/dashboard/presentation/tap_row.h"

#include "core/widgets/icon_view.h"
#include "core/widgets/kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::dashboard {

TapRow::TapRow(
    const QString& icon, const QString& title, const QString& subtitle, std::function<void()> onTap, QWidget* parent)
    : QFrame(parent)
    , m_onTap(std::move(onTap))
{
    setProperty("card", true);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(14);
    auto* square = new QFrame(this);
    square->setObjectName(u"dashTileIcon"_s);
    square->setFixedSize(44, 44);
    auto* squareLayout = new QHBoxLayout(square);
    squareLayout->setContentsMargins(0, 0, 0, 0);
    squareLayout->addWidget(
        new widgets::IconView(icon, 24, theme::ColorRole::onSecondaryContainer, square), 0, Qt::AlignCenter);
    row->addWidget(square, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* heading = widgets::makeLabel(title, theme::TextStyle::titleMedium, this);
    heading->setWordWrap(true);
    column->addWidget(heading);
    auto* line = widgets::makeLabel(subtitle, theme::TextStyle::bodySmall, this);
    line->setWordWrap(true);
    widgets::setTone(line, widgets::Tone::muted);
    column->addWidget(line);
    // The text column takes all spare width, which pushes the chevron to the right edge and leaves
    // the icon square at its fixed size.
    row->addLayout(column, 1);
    row->addWidget(new widgets::IconView(u"chevron_right"_s, 22, theme::ColorRole::onSurfaceVariant, this));
}

void TapRow::mouseReleaseEvent(QMouseEvent* event)
{
    // A press that began here still delivers its release here after the pointer has moved away, so
    // the rect check makes dragging off a way to cancel. An empty callback is allowed and makes
    // the tap do nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
    QFrame::mouseReleaseEvent(event);
}

} // namespace quillora::dashboard
