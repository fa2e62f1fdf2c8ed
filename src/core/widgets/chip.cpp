/*
 * Lays out an optional icon, a label and an optional delete button in a row, and runs the
 * callbacks it was given. The delete button has its own click connection, while a tap elsewhere
 * arrives in mouseReleaseEvent. Disabling the chip also mutes its label.
 */
#include "core/widgets/chip.h"

#include "core/theme/icon.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/kit.h"
#include "core/widgets/one_line_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace quillora::widgets {

Chip::Chip(Fields fields, QWidget* parent)
    : QFrame(parent)
    , m_onTap(std::move(fields.onTap))
{
    setProperty("chip", true);
    // Needed for a QWidget subclass to have its style sheet background drawn.
    setAttribute(Qt::WA_StyledBackground);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    // The right margin is narrower beside the delete button, which brings room of its own around
    // its icon.
    row->setContentsMargins(10, 4, fields.onDelete ? 4 : 12, 4);
    row->setSpacing(6);
    if (!fields.icon.isEmpty())
        row->addWidget(new IconView(fields.icon, 18, theme::ColorRole::onSurfaceVariant, this));
    m_label = new OneLineLabel(OneLineLabel::Overflow::elide, this);
    m_label->setObjectName(u"chipLabel"_s);
    m_label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_label->setText(fields.label);
    row->addWidget(m_label);
    if (fields.onDelete) {
        m_delete = new QToolButton(this);
        m_delete->setObjectName(u"chipDelete"_s);
        m_delete->setIcon(theme::Icon::icon(u"cancel"_s));
        m_delete->setIconSize({18, 18});
        m_delete->setStyleSheet(u"padding: 0px;"_s);
        connect(m_delete, &QToolButton::clicked, this, std::move(fields.onDelete));
        row->addWidget(m_delete);
    }
    // Only a chip with an action shows the hand, so one without does not look tappable.
    if (m_onTap)
        setCursor(Qt::PointingHandCursor);
}

QString Chip::label() const
{
    return m_label->text();
}

void Chip::mouseReleaseEvent(QMouseEvent* event)
{
    // The release must still be inside the chip: pressing and then dragging off it cancels the
    // tap.
    if (isEnabled() && m_onTap && rect().contains(event->position().toPoint()))
        m_onTap();
}

void Chip::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        setTone(m_label, isEnabled() ? Tone::normal : Tone::muted);
    QFrame::changeEvent(event);
}

} // namespace quillora::widgets
