/*
 * Builds the header's widgets once, then moves, resizes or retexts them as the window and the page
 * change. The constructor lays out the badge, the texts and the divider, but leaves the holder of
 * the actions outside both layouts. arrange() gives it its place, at the end of construction and
 * again when the size watch reports a size. For that the row and the column are kept as members.
 */
#include "core/widgets/page_header.h"

#include "core/adaptive/screen_shape.h"
#include "core/adaptive/window_size_watch.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/kit.h"
#include "core/widgets/wrap_layout.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using quillora::theme::TextStyle;

namespace quillora::widgets {

PageHeader::PageHeader(Fields fields, QList<QWidget*> actions, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"pageHeader"_s);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);

    auto* rowHolder = new QWidget(this);
    m_row = new QHBoxLayout(rowHolder);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(14);

    m_badge = new QFrame(rowHolder);
    m_badge->setObjectName(u"iconBadge"_s);
    auto* badgeLayout = new QVBoxLayout(m_badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    m_icon = new IconView(fields.icon, 24, theme::ColorRole::primary, m_badge);
    // Centred rather than stretched, so the 24 icon keeps its size while arrange() changes the
    // badge: 10 is free around it in a badge of 44, 6 in one of 36.
    badgeLayout->addWidget(m_icon, 0, Qt::AlignCenter);
    m_row->addWidget(m_badge, 0, Qt::AlignTop);

    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    // The eyebrow in capitals, in each language.
    m_eyebrow = makeLabel(fields.eyebrow.follows()
            ? ShownText([eyebrow = fields.eyebrow] { return eyebrow.text().toUpper(); })
            : ShownText(fields.eyebrow.text().toUpper()),
        TextStyle::labelMedium, rowHolder);
    m_eyebrow->setObjectName(u"pageHeaderEyebrow"_s);
    setBold(m_eyebrow);
    m_title = makeLabel(fields.title, TextStyle::headlineSmall, rowHolder);
    m_title->setObjectName(u"pageHeaderTitle"_s);
    m_title->setWordWrap(true);
    m_subtitle = makeLabel(fields.subtitle, TextStyle::bodyMedium, rowHolder);
    m_subtitle->setObjectName(u"pageHeaderSubtitle"_s);
    setTone(m_subtitle, Tone::muted);
    m_subtitle->setWordWrap(true);
    // Hidden when empty, as a visible empty label would still take its place and the spacing above
    // it.
    m_subtitle->setVisible(!m_subtitle->text().isEmpty());
    text->addWidget(m_eyebrow);
    text->addWidget(m_title);
    text->addWidget(m_subtitle);
    // The stretch of 1 gives the texts the width that the badge and the actions leave, so long
    // titles wrap there.
    m_row->addLayout(text, 1);
    m_column->addWidget(rowHolder);

    if (!actions.isEmpty()) {
        m_actions = new QWidget(this);
        m_actions->setObjectName(u"pageHeaderActions"_s);
        auto* wrap = new WrapLayout(m_actions, 8, 8);
        for (QWidget* action : actions)
            wrap->addWidget(action);
    }
    m_column->addWidget(makeDivider(this));

    new adaptive::WindowSizeWatch(this, [this](QSize size) { arrange(adaptive::isNarrowWidth(size.width())); });
    // Starts in the wide arrangement, which gives the badge its size and puts the actions into a
    // layout for the first time.
    arrange(false);
}

void PageHeader::setTitle(const ShownText& title)
{
    showText(m_title, title);
}

// Visibility is decided again with each new text, so a subtitle can appear or vanish after
// construction.
void PageHeader::setSubtitle(const ShownText& subtitle)
{
    showText(m_subtitle, subtitle);
    m_subtitle->setVisible(!m_subtitle->text().isEmpty());
}

void PageHeader::arrange(bool narrow)
{
    const int badge = narrow ? 36 : 44;
    m_badge->setFixedSize(badge, badge);
    // Set before the return below, so actionsStacked() follows the narrow state even for a header
    // without actions.
    m_stacked = narrow;
    if (!m_actions)
        return;
    // Wide: the actions follow the text in the row; narrow: they get a line of their own under it.
    if (narrow) {
        m_row->removeWidget(m_actions);
        // Position 1 lies between the row holder at 0 and the divider, which therefore stays last.
        m_column->insertWidget(1, m_actions);
    } else {
        m_column->removeWidget(m_actions);
        m_row->addWidget(m_actions, 0, Qt::AlignTop);
    }
}

} // namespace quillora::widgets
