/*
 * Builds the shared parts of a pupil's pages: the card surface, the arrangement of cards in one or
 * two columns, the opening of a further page and the top bar that closes it. CardColumns keeps two
 * column widgets and moves the same cards between them when the column count changes, so that
 * change rebuilds no card. openOver puts a page into the nearest stack above the caller, and the
 * back button of pageTopBar deletes its page again.
 */
#include "features/students/presentation/student_cards.h"

#include "core/theme/color_scheme.h"
#include "core/theme/icon.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::students {

StudentCard::StudentCard(const QString& title, int padding, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(u"studentCard"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#studentCard { background: %1; border: 1px solid %2; border-radius: 16px; }"_s.arg(
        theme::themeColor(theme::ColorRole::surface).name(),
        theme::themeColor(theme::ColorRole::outlineVariant).name()));
    m_column = new QVBoxLayout(this);
    m_column->setSpacing(12);
    if (!title.isEmpty()) {
        m_title = widgets::makeLabel(title, theme::TextStyle::titleMedium, this);
        m_title->setObjectName(u"studentCardTitle"_s);
        widgets::setBold(m_title);
        m_column->addWidget(m_title);
    }
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(10);
    m_column->addLayout(m_body);
    setPadding(padding);
}

void StudentCard::setPadding(int padding)
{
    m_column->setContentsMargins(padding, padding, padding, padding);
}

CardColumns::CardColumns(Arrangement arrangement, int gap, int spacing, int twoColumnsFrom, QWidget* parent)
    : QWidget(parent)
    , m_arrangement(std::move(arrangement))
    , m_twoColumnsFrom(twoColumnsFrom)
{
    setObjectName(u"cardColumns"_s);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(gap);
    m_left = new QWidget(this);
    m_right = new QWidget(this);
    for (QWidget* column : {m_left, m_right}) {
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(spacing);
        m_row->addWidget(column, 0, Qt::AlignTop);
    }
    // m_two is still false here, so the cards start in one column until a width or the owner asks
    // for two.
    arrange();
}

void CardColumns::setTwoColumns(bool two)
{
    if (two == m_two && m_arranged)
        return;
    m_two = two;
    arrange();
}

void CardColumns::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_twoColumnsFrom > 0)
        setTwoColumns(event->size().width() >= m_twoColumnsFrom);
}

void CardColumns::arrange()
{
    m_arranged = true;
    auto* left = static_cast<QVBoxLayout*>(m_left->layout());
    auto* right = static_cast<QVBoxLayout*>(m_right->layout());
    for (QVBoxLayout* column : {left, right}) {
        // takeAt hands over the layout item alone: deleting it leaves the card alive under its
        // parent widget.
        while (QLayoutItem* item = column->takeAt(0))
            delete item;
    }
    const auto place = [](QVBoxLayout* column, const QList<QWidget*>& cards, QWidget* owner) {
        for (QWidget* card : cards) {
            if (card->parentWidget() != owner)
                card->setParent(owner);
            column->addWidget(card);
        }
        // The stretch takes the spare height, so the cards keep to the top.
        column->addStretch(1);
    };
    if (m_two) {
        place(left, m_arrangement.left, m_left);
        place(right, m_arrangement.right, m_right);
        // With stretches 5 and 7 and 1200 pixels to share, the columns get 500 and 700, as far as
        // the cards' size limits allow.
        m_row->setStretch(0, m_arrangement.leftStretch);
        m_row->setStretch(1, m_arrangement.rightStretch);
        m_right->show();
    } else {
        // `single` has to name the cards of both lists: one of the right list left out would stay
        // in the right column, which is hidden below.
        place(left, m_arrangement.single, m_left);
        m_row->setStretch(0, 1);
        m_row->setStretch(1, 0);
        m_right->hide();
    }
    // Reparenting hides a widget; the cards' own visibility is their owner's to keep.
    for (QWidget* card : m_arrangement.single) {
        // A card hidden on purpose carries the property keptHidden set to true; without it the
        // card is shown again at the next change of columns.
        if (!card->property("keptHidden").toBool())
            card->show();
    }
}

void openOver(QWidget* from, std::unique_ptr<QWidget> next)
{
    if (!next)
        return;
    // The walk tests each ancestor's parent in turn, so the innermost stack wins.
    for (QWidget* widget = from; widget; widget = widget->parentWidget()) {
        if (auto* stack = qobject_cast<QStackedWidget*>(widget->parentWidget())) {
            // The stack takes the page as its child before release gives up the pointer, so the
            // page has an owner at each step.
            stack->addWidget(next.get());
            stack->setCurrentWidget(next.release());
            return;
        }
    }
    QWidget* page = next.release();
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->resize(from ? from->window()->size() : QSize(1000, 760));
    page->show();
}

QHBoxLayout* pageTopBar(QWidget* page, QLabel** title)
{
    auto* bar = new QHBoxLayout;
    bar->setSpacing(8);
    auto* back = new QToolButton(page);
    back->setObjectName(u"pageBack"_s);
    back->setIcon(theme::Icon::icon(u"arrow_back"_s));
    back->setAutoRaise(true);
    // The deletion waits for the event loop, since the clicked button is itself a child of the
    // page.
    QObject::connect(back, &QToolButton::clicked, page, [page] { page->deleteLater(); });
    bar->addWidget(back);
    auto* label = widgets::makeLabel(QString(), theme::TextStyle::titleLarge, page);
    label->setObjectName(u"pageTitle"_s);
    bar->addWidget(label, 1);
    if (title)
        *title = label;
    return bar;
}

} // namespace quillora::students
