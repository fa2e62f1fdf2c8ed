/*
 * Lays out the frame shared by dashboard cards: a heading above an initially empty body column
 * that subclasses and callers fill. On each resize it picks the inner margin from the width of the
 * window.
 */
#include "features/dashboard/presentation/section_card.h"

#include "core/widgets/icon_view.h"
#include "core/widgets/kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::dashboard {

SectionCard::SectionCard(const QString& title, const QString& icon, QWidget* parent)
    : QFrame(parent)
{
    setProperty("card", true);
    m_column = new QVBoxLayout(this);
    m_column->setSpacing(12);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(10);
    heading->addWidget(new widgets::IconView(icon, 22, theme::ColorRole::primary, this));
    auto* label = widgets::makeLabel(title, theme::TextStyle::titleMedium, this);
    label->setObjectName(u"sectionCardTitle"_s);
    label->setWordWrap(true);
    heading->addWidget(label, 1);
    m_column->addLayout(heading);
    m_body = new QVBoxLayout;
    m_body->setSpacing(8);
    m_column->addLayout(m_body);
    m_column->setContentsMargins(24, 24, 24, 24);
}

// Measures the window, not the widget: a 300 wide card in a 1000 wide window isn't narrow. 599 is
// narrow, 600 isn't.
bool SectionCard::narrow(const QWidget* widget)
{
    return widget->window()->width() < 600;
}

void SectionCard::resizeEvent(QResizeEvent* event)
{
    const int margin = narrow(this) ? 16 : 24;
    // The four margins are kept equal, so checking the left one is enough. Skipping equal values
    // avoids needless layout passes.
    if (m_column->contentsMargins().left() != margin)
        m_column->setContentsMargins(margin, margin, margin, margin);
    QFrame::resizeEvent(event);
}

} // namespace quillora::dashboard
