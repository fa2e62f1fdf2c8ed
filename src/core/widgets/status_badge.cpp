#include "core/widgets/status_badge.h"

#include "core/theme/quillora_theme.h"

#include <QEvent>

using namespace Qt::StringLiterals;

namespace quillora::widgets {

StatusBadge::StatusBadge(const QString& text, theme::ColorRole role, bool compact, QWidget* parent)
    : QLabel(text, parent)
    , m_role(role)
    , m_compact(compact)
{
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    paintColours();
}

void StatusBadge::setRole(theme::ColorRole role)
{
    m_role = role;
    paintColours();
}

void StatusBadge::paintColours()
{
    // On the light theme the text goes a shade deeper than its role, so that it reads on the tint over any row.
    const QColor role = theme::themeColor(m_role);
    const QColor colour = theme::currentTheme().isDark() ? role : role.darker(125);
    QColor tint = role;
    tint.setAlphaF(0.10f);
    const QString sheet
        = u"QLabel { color: %1; background: %2; border: none; border-radius: %3px; padding: %4; "
          "font-size: %5px; font-weight: 600; }"_s.arg(colour.name(), tint.name(QColor::HexArgb),
              m_compact ? u"8"_s : u"10"_s, m_compact ? u"2px 8px"_s : u"4px 10px"_s, m_compact ? u"11"_s : u"12"_s);
    // Setting the same sheet again would announce a style change for nothing (and come back here).
    if (sheet != styleSheet())
        setStyleSheet(sheet);
}

void StatusBadge::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    // A new theme restyles every widget: the badge's colours are the new theme's.
    if (event->type() == QEvent::StyleChange)
        paintColours();
}

} // namespace quillora::widgets
