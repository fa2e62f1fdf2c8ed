/*
 * Shows one block as a widget that keeps its drawing in page units and scales it to the width it
 * receives, with two draggable versions built on that. Painting draws the block first, then a hook
 * adds drop feedback in the same units. The draggable versions work out their hit boxes once, in
 * the constructor, and test pointer positions divided by the zoom against them. A press records
 * where a drag may begin, a long enough move starts it, and a drop passes the changed value to a
 * callback while the view keeps its own copy unchanged.
 */
#include "features/reportcards/presentation/canvas/canvas_block_view.h"

#include "features/reportcards/data/pdf/card_render.h"
#include "features/reportcards/domain/canvas_rules.h"
#include "features/reportcards/presentation/canvas/canvas_drawing.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

using namespace Qt::StringLiterals;

namespace quillora::reportcards::canvas {

namespace {

// A small accent pill with the dragged column's name in white.
QPixmap pill(const QString& label, const QColor& accent, double ratio)
{
    QFont font;
    font.setPixelSize(11);
    const QFontMetrics metrics(font);
    // The text gets 8 pixels on the left and right and 4 above and below.
    const QSize size(metrics.horizontalAdvance(label) + 16, metrics.height() + 8);
    // The pixmap is allocated in device pixels but drawn in logical ones: a 60 by 22 pill at ratio
    // 2 has 120 by 44 pixels.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent);
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 4, 4);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(QPointF(0, 0), QSizeF(size)), Qt::AlignCenter, label);
    return pixmap;
}

} // namespace

// The height is measured from m_drawing because the parameter has been moved from by then, so
// m_drawing must stay declared before m_height.
BlockView::BlockView(print::Block drawing, double units, QWidget* parent)
    : QWidget(parent)
    , m_drawing(std::move(drawing))
    , m_units(units)
    , m_height(canvas::unitsHigh(m_drawing, units))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

double BlockView::zoom() const
{
    // A view 750 pixels wide over 500 units gives 1.5. Without a positive unit width the zoom is
    // 1, which avoids dividing by zero.
    return m_units > 0 ? width() / m_units : 1;
}

int BlockView::heightForWidth(int width) const
{
    // Rounded up so that a last partial pixel is not cut off: 100.2 units at 750 pixels for 500
    // units is 150.3, so 151.
    return m_units > 0 ? int(std::ceil(m_height * width / m_units)) : 0;
}

QSize BlockView::sizeHint() const
{
    return {int(m_units), heightForWidth(int(m_units))};
}

void BlockView::paintEvent(QPaintEvent*)
{
    // The hook runs after the block and on the same scaled painter, so its marks lie on top and
    // are given in page units.
    QPainter painter(this);
    const double k = zoom();
    painter.scale(k, k);
    paintBlock(painter, m_drawing, QRectF(0, 0, m_units, m_height), k);
    paintOver(painter);
}

TableView::TableView(const pdf::CardRender& render, const tpl::BlockPtr& block, double units,
    std::function<void(std::vector<tpl::ResultColumn>)> changed, QWidget* parent)
    : BlockView(print::column(render.spaced(*block)), units, parent)
    , m_accent(render.accent())
    , m_changed(std::move(changed))
{
    // The cast is dereferenced unchecked, so the caller must pass a results table.
    const auto& table = *block->as<tpl::ResultsTableBlock>();
    m_columns = table.settings().columns;
    const ReportCardDocument& card = render.document();
    // A block with its own style is measured through a render with that style, so that the header
    // height follows its text.
    const pdf::CardRender inner = block->style().isDefault() ? render : render.styled(block->style());
    // The header's height: its tallest cell at the width it takes.
    const QList<print::Block> header = inner.resultsHeader(table);
    // One weight per printed header cell: with two sequences, the sequences column adds its weight
    // twice, while a plain column adds it once.
    QList<int> weights;
    for (const tpl::ResultColumn column : m_columns) {
        const qsizetype count = column == tpl::ResultColumn::sequences ? card.sequences.size()
            : column == tpl::ResultColumn::termAverages                ? card.terms.size()
                                                                       : 1;
        for (qsizetype i = 0; i < count; ++i)
            weights.append(columnWeight(column));
    }
    double total = 0;
    for (const int weight : std::as_const(weights))
        total += weight;
    // The header band starts below the block's space above, which is part of the drawing and so of
    // the view's height.
    m_top = block->style().spaceAbove;
    double tallest = 0;
    for (qsizetype i = 0; i < header.size() && i < weights.size(); ++i)
        tallest = std::max(tallest, canvas::unitsHigh(header[i], units * weights[i] / total));
    m_bottom = m_top + tallest;
    // Each cell takes its share of the width: weight 4 of a total of 10 over 500 units is 200
    // units. The floor of 1 avoids dividing by zero when there are no weights.
    double x = 0;
    for (const HeaderCell& cell : headerCells(m_columns, card.sequences.size(), card.terms.size())) {
        m_cells.append(cell.column);
        m_edges.append(x);
        x += units * cell.weight / std::max(1.0, total);
        m_labels.append(cell.column == tpl::ResultColumn::sequences ? u"Seq"_s
                : cell.column == tpl::ResultColumn::termAverages    ? QString()
                                                                    : inner.text(pdf::standardHeading(cell.column)));
    }
    // The closing edge makes one more edge than cells, so that cell i lies between edges i and i +
    // 1.
    m_edges.append(x);
    setAcceptDrops(true);
    // Without tracking, moves arrive only while a button is held, and the open hand would not show
    // on hovering.
    setMouseTracking(true);
}

qsizetype TableView::cellAt(QPointF point) const
{
    const double k = zoom();
    const QPointF at = point / k;
    if (at.y() < m_top || at.y() > m_bottom)
        return -1;
    // A shared edge belongs to the cell on its right: with edges 0, 200 and 500, x = 200 is cell 1
    // and x = 500 is outside.
    for (qsizetype i = 0; i + 1 < m_edges.size(); ++i) {
        if (at.x() >= m_edges[i] && at.x() < m_edges[i + 1])
            return i;
    }
    return -1;
}

std::optional<tpl::ResultColumn> TableView::draggedColumn(const QMimeData* data) const
{
    // The payload is the column name that mouseMoveEvent writes with nameOf, so both conversions
    // must stay in step.
    if (!data || !data->hasFormat(QString::fromLatin1(columnMime)))
        return std::nullopt;
    return domain::templates::enumFromName<tpl::ResultColumn>(
        QString::fromUtf8(data->data(QString::fromLatin1(columnMime))));
}

void TableView::mousePressEvent(QMouseEvent* event)
{
    // The start is kept in widget pixels, as the drag distance is, and the cell is fixed at the
    // press, so a fast pointer still drags the column it took hold of.
    m_pressed = event->position().toPoint();
    m_pressedCell = cellAt(event->position());
    BlockView::mousePressEvent(event);
}

void TableView::mouseMoveEvent(QMouseEvent* event)
{
    const qsizetype under = cellAt(event->position());
    setCursor(under >= 0 ? Qt::OpenHandCursor : Qt::ArrowCursor);
    if (!(event->buttons() & Qt::LeftButton) || m_pressedCell < 0
        || (event->position().toPoint() - m_pressed).manhattanLength() < QApplication::startDragDistance())
        return;
    const tpl::ResultColumn column = m_cells[m_pressedCell];
    // Cleared so that further moves of the same press cannot start a second drag.
    m_pressedCell = -1;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(columnMime), domain::templates::nameOf(column).toUtf8());
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // The label is found by column because the pressed index is already cleared; the column came
    // from m_cells, so the lookup succeeds.
    drag->setPixmap(pill(m_labels[m_cells.indexOf(column)], m_accent, devicePixelRatioF()));
    drag->exec(Qt::MoveAction);
}

void TableView::dragEnterEvent(QDragEnterEvent* event)
{
    // Entering needs just a readable column; dragMoveEvent then decides cell by cell.
    if (draggedColumn(event->mimeData()))
        event->acceptProposedAction();
}

void TableView::dragMoveEvent(QDragMoveEvent* event)
{
    const std::optional<tpl::ResultColumn> dragged = draggedColumn(event->mimeData());
    const qsizetype cell = cellAt(event->position());
    // A column cannot be dropped on a cell of its own, nor outside the header band.
    const bool acceptable = dragged && cell >= 0 && m_cells[cell] != *dragged;
    if (acceptable)
        event->acceptProposedAction();
    else
        event->ignore();
    const qsizetype hover = acceptable ? cell : -1;
    // Moves come in quick succession, so the view repaints only when the marked cell changes.
    if (hover != m_hover) {
        m_hover = hover;
        update();
    }
}

void TableView::dragLeaveEvent(QDragLeaveEvent*)
{
    m_hover = -1;
    update();
}

void TableView::dropEvent(QDropEvent* event)
{
    // A drop is not followed by a leave event, so the insertion mark has to be cleared here.
    m_hover = -1;
    update();
    const std::optional<tpl::ResultColumn> dragged = draggedColumn(event->mimeData());
    const qsizetype cell = cellAt(event->position());
    if (!dragged || cell < 0)
        return;
    // An empty result means no new order, and the callback is then not called.
    if (const auto moved = movedColumn(m_columns, *dragged, m_cells[cell])) {
        event->acceptProposedAction();
        if (m_changed)
            m_changed(*moved);
    }
}

void TableView::paintOver(QPainter& painter)
{
    if (m_hover < 0)
        return;
    // The insertion mark: the hovered cell's left line, wide and in the accent colour.
    painter.fillRect(QRectF(m_edges[m_hover], m_top, 3, m_bottom - m_top), m_accent);
}

StudentView::StudentView(const pdf::CardRender& render, const tpl::BlockPtr& block, double units,
    std::function<void(tpl::BlockPtr)> changed, QWidget* parent)
    : BlockView(print::column(render.spaced(*block)), units, parent)
    , m_block(block)
    , m_accent(render.accent())
    , m_changed(std::move(changed))
{
    const tpl::StudentDetailsSettings& settings = block->as<tpl::StudentDetailsBlock>()->settings();
    const pdf::CardRender inner = block->style().isDefault() ? render : render.styled(block->style());
    // The photo's box is worked out in units from the font size: at size 10 and photo size 1 it is
    // 75 wide and 90 high, or 75 by 75 for a circle. Boxed details move it in by 7, so on the
    // right of 500 units it starts at 418.
    const double f = inner.fontSize();
    const double width = 7.5 * f * settings.photoSize;
    const double height = settings.photoShape == tpl::PhotoShape::circle ? width : 9 * f * settings.photoSize;
    const double inset = settings.boxed ? 0.7 * f : 0;
    const double top = block->style().spaceAbove + inset;
    const double left = settings.photo == tpl::PhotoPlacement::left ? inset : units - inset - width;
    m_photo = QRectF(left, top, width, height);
    setAccessibleName(render.catalogue().tbDragPhoto());
    setObjectName(u"canvas-photo"_s);
    setAcceptDrops(true);
    setMouseTracking(true);
}

void StudentView::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->position().toPoint();
    m_pressedPhoto = m_photo.contains(event->position() / zoom());
    BlockView::mousePressEvent(event);
}

void StudentView::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(m_photo.contains(event->position() / zoom()) ? Qt::OpenHandCursor : Qt::ArrowCursor);
    if (!(event->buttons() & Qt::LeftButton) || !m_pressedPhoto
        || (event->position().toPoint() - m_pressed).manhattanLength() < QApplication::startDragDistance())
        return;
    m_pressedPhoto = false;
    const double k = zoom();
    // Rounded outwards to whole pixels, so that the copy holds the entire photo.
    const QRect box = QRectF(m_photo.topLeft() * k, m_photo.size() * k).toAlignedRect();
    // Grabbed before m_dragging is set, otherwise the copy would include the white veil from
    // paintOver.
    QPixmap copy = grab(box);
    QPixmap faded(copy.size());
    faded.setDevicePixelRatio(copy.devicePixelRatio());
    faded.fill(Qt::transparent);
    {
        QPainter painter(&faded);
        painter.setOpacity(0.7);
        painter.drawPixmap(0, 0, copy);
    }
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(photoMime), QByteArray("photo"));
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(faded);
    // Keeps the photo under the pointer where it was held: a box at (40, 20) and a pointer at (70,
    // 60) give (30, 40).
    drag->setHotSpot(event->position().toPoint() - box.topLeft());
    m_dragging = true;
    update();
    drag->exec(Qt::MoveAction);
    m_dragging = false;
    update();
}

void StudentView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasFormat(QString::fromLatin1(photoMime)))
        return;
    // The whole view is one target, so there is no move handler to narrow it down.
    event->acceptProposedAction();
    m_hover = true;
    update();
}

void StudentView::dragLeaveEvent(QDragLeaveEvent*)
{
    m_hover = false;
    update();
}

void StudentView::dropEvent(QDropEvent* event)
{
    m_hover = false;
    update();
    if (!event->mimeData()->hasFormat(QString::fromLatin1(photoMime)))
        return;
    event->acceptProposedAction();
    const auto& block = *m_block->as<tpl::StudentDetailsBlock>();
    // Position and width are both in widget pixels, so no zoom is needed here.
    const std::optional<tpl::PhotoPlacement> next
        = photoAfterDrop(block.settings().photo, event->position().x(), double(width()));
    if (!next || !m_changed)
        return;
    tpl::StudentDetailsSettings settings = block.settings();
    settings.photo = *next;
    m_changed(block.withSettings(settings));
}

void StudentView::paintOver(QPainter& painter)
{
    if (m_dragging) {
        // The box stays in place, faded, while its copy follows the pointer.
        painter.fillRect(m_photo, QColor(255, 255, 255, int(255 * 0.75)));
    }
    if (m_hover) {
        QColor fill = m_accent;
        fill.setAlphaF(0.05f);
        painter.setPen(QPen(m_accent, 1.5));
        painter.setBrush(fill);
        // The pen is centred on the outline, so an inset of half its 1.5 units keeps the full
        // stroke inside the view.
        painter.drawRect(QRectF(0.75, 0.75, unitsWide() - 1.5, unitsHigh() - 1.5));
    }
}

} // namespace quillora::reportcards::canvas
