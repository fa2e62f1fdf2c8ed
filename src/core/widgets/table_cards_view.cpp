/*
 * Shows table rows as a column of cards, each with a title and then header and value pairs.
 * makeParts() turns columns and rows into parts, which are either real child widgets or cells
 * painted here; relayout() turns the parts into rectangles, which painting, taps and tooltips use.
 * The placed rectangles refer to parts by index, so a change to the parts has to be followed by
 * relayout(). Columns are set before rows, because setting columns clears the rows.
 */
#include "core/widgets/table_cards_view.h"

#include "core/theme/quillora_theme.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

using namespace Qt::StringLiterals;
using quillora::theme::ColorRole;
using quillora::theme::TextStyle;

namespace quillora::widgets {
namespace {

// A card's insets, the room between two cards, after its title and before each header, and under a header.
constexpr int cardPaddingH = 16;
constexpr int cardPaddingV = 12;
constexpr int cardSpacing = 8;
constexpr int fieldGap = 12;
constexpr int headerGap = 4;

// The title of a card: a text in the title style, any other cell as the table paints it.
TableCell titleOf(TableCell cell)
{
    // Other kinds of cell keep their own look even as a title.
    if (cell.kind == TableCell::Kind::text || cell.kind == TableCell::Kind::line) {
        cell.style = TextStyle::titleSmall;
        cell.bold = false;
    }
    return cell;
}

bool cutAnywhere(const CellLayout& layout)
{
    return layout.cut
        || std::any_of(layout.chips.cbegin(), layout.chips.cend(), [](const CellChip& chip) { return chip.cut; });
}

TableCell headerOf(const QString& header)
{
    return TableCell::styled(header, TextStyle::labelMedium, ColorRole::onSurfaceVariant);
}

} // namespace

TableCardsView::TableCardsView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"tableCards"_s);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

TableCardsView::~TableCardsView() = default;

void TableCardsView::setColumns(const QList<TableViewColumn>& columns)
{
    m_columns = columns;
    // The old row numbers are dropped with the old columns, so the view stays empty until
    // setRows() is called.
    m_rows.clear();
    makeParts();
}

void TableCardsView::setRows(const QList<int>& rows, std::function<void(int row)> onTap)
{
    // Card positions index this list: with rows {5, 2}, card 0 shows row 5 and a tap on it reports
    // 5.
    m_rows = rows;
    m_onTap = std::move(onTap);
    setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    makeParts();
}

// Asks the columns again for their painted cells, keeping headers and child widgets as they are.
// It relies on m_parts and m_rows having the same order, which makeParts() sets up.
void TableCardsView::updateCells()
{
    for (int card = 0; card < m_parts.size(); ++card) {
        for (Part& part : m_parts[card]) {
            const TableViewColumn& column = m_columns[part.column];
            if (part.header || part.widget || !column.look)
                continue;
            // The title is the first part of its card, so comparing addresses is enough to
            // recognise it.
            const bool title = &part == &m_parts[card].first();
            part.cell = title ? titleOf(column.look(m_rows[card])) : column.look(m_rows[card]);
        }
    }
    relayout();
}

void TableCardsView::makeParts()
{
    // Cell widgets belong to this view and are deleted before the parts that point to them are
    // cleared.
    for (const QList<Part>& card : std::as_const(m_parts)) {
        for (const Part& part : card)
            delete part.widget;
    }
    m_parts.clear();
    // The first primary column gives the title, or column 0 when none is marked.
    int titleColumn = 0;
    for (int c = 0; c < m_columns.size(); ++c) {
        if (m_columns[c].primary) {
            titleColumn = c;
            break;
        }
    }
    const auto valueOf = [this](int column, int row, bool title) {
        Part part;
        part.column = column;
        const TableViewColumn& shown = m_columns[column];
        // A column's widget factory wins over its painted look, and it must return a widget, since
        // the result is used at once. A column with neither gives an empty cell.
        if (shown.cell) {
            part.widget = shown.cell(row);
            if (title)
                theme::setTextStyle(part.widget, TextStyle::titleSmall);
            part.widget->setParent(this);
            part.widget->show();
        } else if (shown.look) {
            part.cell = title ? titleOf(shown.look(row)) : shown.look(row);
        }
        return part;
    };
    for (const int row : std::as_const(m_rows)) {
        QList<Part> parts;
        if (!m_columns.isEmpty())
            parts.append(valueOf(titleColumn, row, true));
        for (int c = 0; c < m_columns.size(); ++c) {
            // The title was added before this loop, so it is shown even if its column is hidden on
            // compact screens. With columns A, B (primary), C (hidden) and D, a card holds B, then
            // A and D, each under its header.
            if (c == titleColumn || m_columns[c].hideOnCompact)
                continue;
            Part header;
            header.column = c;
            header.header = true;
            header.cell = headerOf(m_columns[c].header);
            parts.append(std::move(header));
            parts.append(valueOf(c, row, false));
        }
        m_parts.append(std::move(parts));
    }
    relayout();
}

int TableCardsView::partHeight(const Part& part, int width) const
{
    if (part.widget)
        return part.widget->hasHeightForWidth() ? part.widget->heightForWidth(width) : part.widget->sizeHint().height();
    return cellHeight(part.cell, width);
}

// Computes the card rectangles for a width without changing the view, so that measuring and laying
// out share the same arithmetic. At width 360 the parts are 328 wide. With a title 20 high, a
// header 16 and a value 20, they start at 12, 44 and 64; the card ends at 96 and the next one
// starts at 104. With no cards the height is 0.
QList<QRect> TableCardsView::place(int width, QList<Placed>* placed, int* height) const
{
    QList<QRect> cards;
    const int inner = qMax(0, width - 2 * cardPaddingH);
    int y = 0;
    for (int card = 0; card < m_parts.size(); ++card) {
        if (card > 0)
            y += cardSpacing;
        const int top = y;
        y += cardPaddingV;
        const QList<Part>& parts = m_parts[card];
        for (int p = 0; p < parts.size(); ++p) {
            if (p > 0)
                y += parts[p].header ? fieldGap : headerGap;
            const int tall = partHeight(parts[p], inner);
            if (placed)
                placed->append({card, p, QRect(cardPaddingH, y, inner, tall)});
            y += tall;
        }
        y += cardPaddingV;
        cards.append(QRect(0, top, width, y - top));
    }
    if (height)
        *height = y;
    return cards;
}

void TableCardsView::relayout()
{
    m_placed.clear();
    int height = 0;
    m_cardRects = place(width(), &m_placed, &height);
    for (const Placed& spot : std::as_const(m_placed)) {
        QWidget* widget = m_parts[spot.card][spot.part].widget;
        if (!widget)
            continue;
        // A widget at the width it asks for, as the cards' column placed it, within the card.
        const int wide = qMin(spot.box.width(), qMax(widget->sizeHint().width(), widget->minimumSizeHint().width()));
        // A title widget gets the full inner width, while other widgets are no wider than they ask
        // for.
        const bool title = spot.part == 0;
        widget->setGeometry(QRect(spot.box.topLeft(), QSize(title ? spot.box.width() : wide, spot.box.height())));
    }
    // The height may have changed with the parts or the width, so the parent layout has to ask for
    // it again.
    updateGeometry();
    update();
}

int TableCardsView::heightForWidth(int width) const
{
    int height = 0;
    place(width, nullptr, &height);
    return height;
}

QSize TableCardsView::sizeHint() const
{
    // Measures the height at the current width, or at 360 while the width is zero.
    return {width() > 0 ? width() : 360, heightForWidth(width() > 0 ? width() : 360)};
}

QSize TableCardsView::minimumSizeHint() const
{
    return {0, 0};
}

void TableCardsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

bool TableCardsView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        // The whole text of a part cut with an ellipsis, or its own tip.
        const auto* help = static_cast<QHelpEvent*>(event);
        // The cells are laid out afresh to learn which are cut; parts that fit, and child widgets,
        // show no tip from here.
        for (const ShownCard& card : shownCards()) {
            for (const ShownPart& part : card.parts) {
                if (part.painted && part.box.contains(help->pos()) && cutAnywhere(*part.painted)) {
                    QToolTip::showText(help->globalPos(), part.tip, this);
                    return true;
                }
            }
        }
        QToolTip::hideText();
        // An ignored tooltip event is offered to the parent widget by Qt.
        event->ignore();
        return true;
    }
    // A new theme redraws the cards in the colours of now.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
        update();
    return QWidget::event(event);
}

void TableCardsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const theme::Theme& shown = theme::currentTheme();
    const double edge = shown.metrics.cardBorderWidth;
    const double radius = shown.metrics.cardRadius;
    for (const QRect& card : std::as_const(m_cardRects)) {
        painter.setPen(QPen(theme::themeColor(ColorRole::outlineVariant), edge));
        painter.setBrush(theme::themeColor(ColorRole::surface));
        // The pen is centred on the outline, so the rectangle shrinks by half its width on each
        // side to keep the border within the card.
        painter.drawRoundedRect(QRectF(card).adjusted(edge / 2, edge / 2, -edge / 2, -edge / 2), radius, radius);
    }
    for (const Placed& spot : std::as_const(m_placed)) {
        const Part& part = m_parts[spot.card][spot.part];
        if (part.widget)
            continue;
        paintCell(painter, part.cell, layoutCell(part.cell, spot.box), this);
    }
}

// Returns -1 for a point in the gap between two cards or below the last one.
int TableCardsView::cardAt(const QPoint& point) const
{
    for (int card = 0; card < m_cardRects.size(); ++card) {
        if (m_cardRects[card].contains(point))
            return card;
    }
    return -1;
}

void TableCardsView::mouseReleaseEvent(QMouseEvent* event)
{
    const int card = cardAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && m_onTap && card >= 0 && card < m_rows.size())
        m_onTap(m_rows[card]);
    event->accept();
}

// Describes what is on the screen, from the same rectangles that painting uses. Cards are added
// first, in the order of m_cardRects, so that each placed part can find its card by index.
QList<TableCardsView::ShownCard> TableCardsView::shownCards() const
{
    QList<ShownCard> cards;
    for (int card = 0; card < m_cardRects.size(); ++card)
        cards.append({card, m_cardRects[card], {}});
    for (const Placed& spot : std::as_const(m_placed)) {
        const Part& part = m_parts[spot.card][spot.part];
        ShownPart shown;
        shown.column = part.column;
        shown.header = part.header;
        shown.box = spot.box;
        if (part.widget) {
            shown.widget = part.widget;
        } else {
            shown.text = part.cell.text;
            shown.chips = part.cell.chips;
            QStringList read = part.cell.chips;
            if (!part.cell.text.isEmpty())
                read.prepend(part.cell.text);
            // Without a tip of its own, a cell gets its text followed by its chips: "Maths" with
            // chips "A" and "B" reads "Maths, A, B".
            shown.tip = part.cell.tip.isEmpty() ? read.join(u", "_s) : part.cell.tip;
            shown.painted = layoutCell(part.cell, spot.box);
        }
        cards[spot.card].parts.append(std::move(shown));
    }
    return cards;
}

} // namespace quillora::widgets
