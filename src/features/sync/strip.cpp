/*
 * Draws a coloured bar that starts hidden and appears with the first showStrip call, which sets
 * icon, text and colours together. Callers add their actions through row(), after the stretched
 * text.
 */
#include "features/sync/strip.h"

#include "app/theme/quillora_theme.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/kit.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace quillora::sync_status {

Strip::Strip(const QString& objectName, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    // A QWidget subclass needs this attribute to paint a style sheet background.
    setAttribute(Qt::WA_StyledBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(16, 6, 8, 6);
    m_row->setSpacing(8);
    m_icon = new widgets::IconView(u"sync"_s, 16, theme::ColorRole::onSurfaceVariant, this);
    m_row->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_text = widgets::makeLabel({}, theme::TextStyle::bodySmall, this);
    m_text->setObjectName(objectName + u"_text"_s);
    m_row->addWidget(m_text, 1, Qt::AlignVCenter);
    setVisible(false);
}

QString Strip::text() const
{
    // isHidden looks at the strip's own state, so the text is returned even while a parent window
    // isn't on screen.
    return isHidden() ? QString() : m_text->text();
}

void Strip::showStrip(
    const QString& icon, const QString& text, theme::ColorRole background, theme::ColorRole foreground)
{
    m_icon->setName(icon);
    m_icon->setColor(foreground);
    m_text->setText(text);
    // The object name limits the rule to this strip and its labels, so it must be a valid style
    // sheet id.
    setStyleSheet(u"#%1 { background: %2; } #%1 QLabel { color: %3; }"_s.arg(
        objectName(), theme::themeColor(background).name(), theme::themeColor(foreground).name()));
    setVisible(true);
}

} // namespace quillora::sync_status
