/*
 * Draws the widgets of the payments page: a tile for one payment and a group of summary cards. A
 * tile picks its layout once, in the constructor, from its actions and the card flag, so a change
 * of either needs a new tile. The summary group instead rearranges itself on resize, through
 * arrange(), which keeps direction, inner margins and m_row in step.
 */
#include "features/staff/presentation/staff_payment_tiles.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/chip.h"
#include "core/widgets/kit.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

using namespace Qt::StringLiterals;

namespace quillora::staff {

namespace {

QPushButton* actionButton(const PaymentTileAction& action, QWidget* parent)
{
    auto* button = widgets::makeButton(
        action.label, action.filled ? widgets::ButtonVariant::filled : widgets::ButtonVariant::outlined, parent);
    button->setObjectName(action.objectName);
    if (!action.icon.isEmpty())
        button->setIcon(
            theme::Icon::icon(action.icon, action.filled ? theme::ColorRole::onPrimary : theme::ColorRole::primary));
    // The tile is the context, so the connection ends with it. The connection keeps its own copy
    // of onPressed, which may thus outlive the action list.
    QObject::connect(button, &QPushButton::clicked, parent, action.onPressed);
    return button;
}

} // namespace

PaymentTile::PaymentTile(
    QString title, QString subtitle, QList<PaymentTileAction> actions, QString chip, bool asCard, QWidget* parent)
    : QFrame(parent)
{
    auto* titleLabel = widgets::makeLabel(title, theme::TextStyle::titleSmall, this);
    titleLabel->setObjectName(u"payTileTitle"_s);
    titleLabel->setWordWrap(true);
    auto* subtitleLabel = widgets::makeLabel(subtitle, theme::TextStyle::bodySmall, this);
    subtitleLabel->setObjectName(u"payTileSubtitle"_s);
    widgets::setTone(subtitleLabel, widgets::Tone::muted);
    // The card form needs buttons to place under the text; without actions even a narrow window
    // gets the row with the chip.
    if (asCard && !actions.isEmpty()) {
        setProperty("card", true);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 12, 16, 12);
        column->setSpacing(4);
        column->addWidget(titleLabel);
        column->addWidget(subtitleLabel);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        // Equal stretch makes the buttons share the card's width evenly, whatever the length of
        // their labels.
        for (const PaymentTileAction& action : actions)
            buttons->addWidget(actionButton(action, this), 1);
        column->addSpacing(8);
        column->addLayout(buttons);
        return;
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(8);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(titleLabel);
    text->addWidget(subtitleLabel);
    row->addLayout(text, 1);
    // The chip text is used only here; a tile with actions ignores it.
    if (actions.isEmpty()) {
        auto* stage = new widgets::Chip({chip, {}, {}, {}}, this);
        stage->setObjectName(u"payStageChip"_s);
        row->addWidget(stage, 0, Qt::AlignVCenter);
        return;
    }
    for (const PaymentTileAction& action : actions)
        row->addWidget(actionButton(action, this), 0, Qt::AlignVCenter);
}

PaymentSummaryCards::PaymentSummaryCards(QList<PaymentSummary> cards, QWidget* parent)
    : QWidget(parent)
    , m_layout(new QBoxLayout(QBoxLayout::TopToBottom, this))
{
    setObjectName(u"paySummary"_s);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(16);
    for (const PaymentSummary& summary : cards) {
        auto* card = new QFrame(this);
        card->setObjectName(summary.objectName);
        QColor background = summary.accent;
        background.setAlphaF(0.1);
        // The #name selector limits the background to the card itself, as labels are QFrames too
        // and would otherwise take it. It also means that each card needs its own object name.
        // HexArgb is needed to carry the opacity, which the default colour name leaves out.
        card->setStyleSheet(u"QFrame#%1 { background: %2; border-radius: 12px; }"_s.arg(
            summary.objectName, background.name(QColor::HexArgb)));
        auto* column = new QVBoxLayout(card);
        column->setSpacing(4);
        auto* label = widgets::makeLabel(summary.label, theme::TextStyle::labelLarge, card);
        label->setObjectName(u"paySummaryLabel"_s);
        auto* amount = widgets::makeLabel(summary.amount, theme::TextStyle::headlineSmall, card);
        amount->setObjectName(u"paySummaryAmount"_s);
        widgets::setBold(amount);
        auto* count = widgets::makeLabel(summary.count, theme::TextStyle::bodySmall, card);
        count->setObjectName(u"paySummaryCount"_s);
        widgets::setTone(count, widgets::Tone::muted);
        column->addWidget(label);
        column->addWidget(amount);
        column->addWidget(count);
        m_layout->addWidget(card, 1);
        m_cards << card;
    }
    // Sets the margins and direction for a column at once, so the cards are laid out even before
    // the first resize.
    arrange(false);
}

void PaymentSummaryCards::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Rearranges only when the limit is crossed: 560 is still a column, 561 a row. Other resizes
    // leave the layout alone.
    if (const bool row = event->size().width() > 560; row != m_row)
        arrange(row);
}

void PaymentSummaryCards::arrange(bool row)
{
    m_row = row;
    m_layout->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    const int inner = row ? 24 : 16;
    for (QFrame* card : m_cards)
        card->layout()->setContentsMargins(inner, inner, inner, inner);
}

} // namespace quillora::staff
