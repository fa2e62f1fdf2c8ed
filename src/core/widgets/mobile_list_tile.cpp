/*
 * Lays out and paints the rows and group headings of a narrow list. The constructor builds a tile
 * once, and later setters change its parts in place. Whether a tap callback was given decides
 * nearly everything interactive: the chevron, the hand cursor, keyboard focus, and whether a press
 * or a key does anything. Press and release share a pressed flag, which painting combines with the
 * selected flag into one tint.
 */
#include "core/widgets/mobile_list_tile.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/kit.h"
#include "core/widgets/one_line_label.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using quillora::theme::ColorRole;
using quillora::theme::TextStyle;

namespace quillora::widgets {

MobileListTile::MobileListTile(Fields fields, QWidget* parent)
    : QWidget(parent)
    , m_onTap(std::move(fields.onTap))
    , m_selected(fields.selected)
{
    setObjectName(u"mobileListTile"_s);
    setMinimumHeight(64);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(16, 8, 16, 8);
    m_row->setSpacing(16);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    const auto wrapping = [this](const QString& text, TextStyle style, const QString& name) {
        auto* label = new QLabel(this);
        label->setObjectName(name);
        // Plain text keeps markup characters in a title or subtitle from being interpreted as rich
        // text.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        // A tap anywhere on the row is the row's.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        theme::setTextStyle(label, style);
        label->setText(text);
        return label;
    };
    m_title = wrapping(fields.title, TextStyle::bodyLarge, u"mobileListTileTitle"_s);
    m_subtitle = wrapping(fields.subtitle, TextStyle::bodyMedium, u"mobileListTileSubtitle"_s);
    setTone(m_subtitle, Tone::muted);
    // A hidden label takes no room in the layout, so a title without a subtitle is centred alone
    // between the stretches.
    m_subtitle->setVisible(!fields.subtitle.isEmpty());
    texts->addStretch();
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    texts->addStretch();
    m_row->addLayout(texts, 1);

    // Works after the texts were added because setLeading inserts at position 0; m_leading is
    // still null here, so nothing is deleted.
    setLeading(fields.leading);
    // A trailing element wins over the chevron even on a tappable row, and m_chevron then stays
    // null.
    if (fields.trailing) {
        m_row->addWidget(fields.trailing, 0, Qt::AlignVCenter);
    } else if (m_onTap) {
        m_chevron = new IconView(u"chevron_right"_s, 24, ColorRole::onSurfaceVariant, this);
        m_chevron->setObjectName(u"mobileListTileChevron"_s);
        m_row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    }
    if (m_onTap) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
}

QString MobileListTile::title() const
{
    return m_title->text();
}

QString MobileListTile::subtitle() const
{
    return m_subtitle->text();
}

void MobileListTile::setTexts(const QString& title, const QString& subtitle)
{
    m_title->setText(title);
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void MobileListTile::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

void MobileListTile::setLeading(QWidget* leading)
{
    // Deletion waits for the event loop, so the old element may itself be what triggered the
    // change. Passing null only removes the old one.
    if (m_leading)
        m_leading->deleteLater();
    m_leading = leading;
    if (leading)
        m_row->insertWidget(0, leading, 0, Qt::AlignVCenter);
}

void MobileListTile::paintEvent(QPaintEvent*)
{
    if (!m_selected && !m_pressed)
        return;
    QPainter painter(this);
    QColor fill = theme::themeColor(ColorRole::primary);
    // Pressed wins over selected: a selected tile goes from 0.10 to 0.16 while held and back on
    // release.
    fill.setAlphaF(m_pressed ? 0.16f : 0.10f);
    painter.fillRect(rect(), fill);
}

void MobileListTile::mousePressEvent(QMouseEvent* event)
{
    // The base handler, which would ignore the event, is not called: the press stays accepted, so
    // the matching release comes to this tile too.
    if (m_onTap && event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
    }
}

void MobileListTile::mouseReleaseEvent(QMouseEvent* event)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    update();
    // Only a press that began here and ends inside the tile is a tap; dragging off before release
    // cancels it. The callback runs last, after the pressed state has been reset.
    if (wasPressed && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

void MobileListTile::keyPressEvent(QKeyEvent* event)
{
    // Return is the main key and Enter the one on the keypad. Other keys go to the base class,
    // which leaves them for the parent.
    if (m_onTap && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        m_onTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

MobileSectionHeader::MobileSectionHeader(const QString& title, int count, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"mobileSectionHeader"_s);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    m_label = new OneLineLabel(OneLineLabel::Overflow::elide, this);
    theme::setTextStyle(m_label, TextStyle::labelMedium);
    setBold(m_label);
    setTone(m_label, Tone::muted);
    // The count becomes part of the label's text, so text() returns both together, uncut even
    // where the drawing is elided.
    m_label->setText(title + u"  ("_s + QString::number(count) + u')');
    row->addWidget(m_label);
}

QString MobileSectionHeader::text() const
{
    return m_label->text();
}

void MobileSectionHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), theme::themeColor(ColorRole::surfaceContainerHigh));
}

} // namespace quillora::widgets
