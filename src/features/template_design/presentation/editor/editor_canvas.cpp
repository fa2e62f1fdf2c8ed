/*
 * Puts the interactive layer on the template canvas: frames that select, move, copy and remove
 * blocks, gaps between blocks that take drops, and row cells that take new blocks. A drag carries
 * either a whole new block as JSON or the index of a block already on the page, and the drop
 * targets tell the two apart by their mime type. The widgets know only indices into the page's
 * current template and leave every change to the page. Sizes are given in page units and
 * multiplied by the page's zoom, so the marks grow with the page.
 */
#include "features/template_design/presentation/editor/editor_canvas.h"

#include "core/theme/icon.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/interface_texts.h"
#include "features/template_design/domain/template_labels.h"
#include "features/template_design/presentation/editor/template_editor_page.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace quillora::template_design {

using namespace domain::templates;
using theme::ColorRole;
using theme::themeColor;

namespace {

// The opacity runs from 0 (clear) to 1 (solid).
QColor primary(double opacity)
{
    QColor colour = themeColor(ColorRole::primary);
    colour.setAlphaF(float(opacity));
    return colour;
}

// Pixels per page unit of the canvas page a widget sits on.
double pageZoom(const QWidget* widget)
{
    // Climbs from the parent to the page, so the result depends on where the widget sits. A page
    // 1190 pixels wide gives 2.0; a widget not yet on a page, or a page without width, gives 1.0.
    const QWidget* page = widget->parentWidget();
    while (page && page->objectName() != u"canvas_page"_s)
        page = page->parentWidget();
    return page && page->width() > 0 ? page->width() / 595.0 : 1.0;
}

// A small rounded label with an icon and a text, for drag images.
QPixmap dragLabel(const QString& icon, const QString& text)
{
    QLabel label;
    label.setText(text);
    // With an icon the text starts at 28, which leaves room for the icon: it is painted from 6 to
    // 24.
    label.setContentsMargins(icon.isEmpty() ? 8 : 28, 4, 8, 4);
    label.setStyleSheet(u"background: %1; color: %2; border-radius: 6px;"_s.arg(
        themeColor(ColorRole::primary).name(), themeColor(ColorRole::onPrimary).name()));
    // The label is never shown and no layout sizes it, so it must be fitted to its text before its
    // picture is taken.
    label.adjustSize();
    QPixmap picture = label.grab();
    if (!icon.isEmpty()) {
        QPainter painter(&picture);
        theme::Icon::paint(
            painter, QRectF(6, (picture.height() - 18) / 2.0, 18, 18), icon, themeColor(ColorRole::onPrimary));
    }
    return picture;
}

} // namespace

// The block travels as compact JSON, which droppedBlock reads back. The data has no parent, so the
// caller must pass it on, for instance to a QDrag, which takes ownership.
QMimeData* newBlockData(const BlockPtr& block)
{
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(newBlockMime),
        QJsonDocument(block->toJson().toQJson().toObject()).toJson(QJsonDocument::Compact));
    return data;
}

// Null means that the drag carries no new block. Each call parses the data afresh and yields
// another block; bytes that are not JSON end up as an empty object, and the result is then up to
// fromJson.
BlockPtr droppedBlock(const QMimeData* data)
{
    if (!data || !data->hasFormat(QString::fromLatin1(newBlockMime)))
        return nullptr;
    return ReportBlock::fromJson(QJsonDocument::fromJson(data->data(QString::fromLatin1(newBlockMime))).object());
}

// The index is written as decimal digits, so "12" gives 12. A missing format or text that is not a
// number gives no value, which keeps it apart from the valid index 0.
std::optional<int> droppedIndex(const QMimeData* data)
{
    if (!data || !data->hasFormat(QString::fromLatin1(blockIndexMime)))
        return std::nullopt;
    bool ok = false;
    const int index = data->data(QString::fromLatin1(blockIndexMime)).toInt(&ok);
    return ok ? std::optional<int>(index) : std::nullopt;
}

// Takes the view as its child. The index must be one of the page's current blocks, as the block is
// looked up at once for the tag. Being selected, first or last is settled here, and no method
// below changes it.
BlockFrame::BlockFrame(TemplateEditorPage& page, int index, QWidget* view, bool selected, bool first, bool last)
    : m_page(page)
    , m_index(index)
    , m_view(view)
    , m_selected(selected)
{
    setObjectName(u"canvas-block-"_s + QString::number(index));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes a layout ask heightForWidth, without which wrapping text would get the wrong height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    view->setParent(this);
    const widgets::UiTexts& t = widgets::uiTexts();
    const BlockPtr& block = page.currentTemplate().blocks[std::size_t(index)];
    auto* tag = new QLabel(TemplateLabels::block(t, *block));
    tag->setObjectName(u"canvas-tag"_s);
    // The tag lies above the frame over whatever is there, so the mouse has to pass through it.
    tag->setAttribute(Qt::WA_TransparentForMouseEvents);
    tag->setContentsMargins(6, 1, 6, 1);
    tag->hide();
    m_tag = tag;
    if (selected) {
        m_toolbar = new QWidget(this);
        m_toolbar->setObjectName(u"block-toolbar"_s);
        // The palette colour set below is painted only with this flag on.
        m_toolbar->setAutoFillBackground(true);
        QPalette palette = m_toolbar->palette();
        palette.setColor(QPalette::Window, themeColor(ColorRole::primary));
        m_toolbar->setPalette(palette);
        auto* row = new QHBoxLayout(m_toolbar);
        row->setContentsMargins(2, 2, 2, 2);
        row->setSpacing(0);
        const QColor white = themeColor(ColorRole::onPrimary);
        QColor dim = white;
        dim.setAlphaF(0.38f);
        auto* handle = new QLabel;
        handle->setObjectName(u"block-tool-move"_s);
        handle->setPixmap(theme::Icon::pixmap(u"open_with"_s, 18, white, devicePixelRatioF()));
        handle->setCursor(Qt::OpenHandCursor);
        handle->setContentsMargins(3, 3, 3, 3);
        // A plain label does not start drags; its mouse events are caught in eventFilter instead.
        handle->installEventFilter(this);
        m_handle = handle;
        row->addWidget(handle);
        const auto tool = [&](const QString& name, const QString& icon, bool enabled, auto action) {
            auto* button = new QToolButton;
            button->setObjectName(name);
            button->setAutoRaise(true);
            // The icon is a ready-coloured picture, so the dimmed look of a disabled button is
            // chosen here by hand.
            button->setIcon(QIcon(theme::Icon::pixmap(icon, 18, enabled ? white : dim, devicePixelRatioF())));
            button->setEnabled(enabled);
            connect(button, &QToolButton::clicked, this, action);
            row->addWidget(button);
        };
        tool(u"block-tool-up"_s, u"arrow_upward"_s, !first, [this] { m_page.move(m_index, m_index - 1); });
        // The second argument of move is a gap, counted while the block is still in its place.
        // Block 3 lies between gaps 3 and 4, so one step down means gap 5, past block 4, and one
        // step up means gap 2.
        tool(u"block-tool-down"_s, u"arrow_downward"_s, !last, [this] { m_page.move(m_index, m_index + 2); });
        tool(u"block-tool-duplicate"_s, u"content_copy"_s, true, [this] { m_page.duplicate(m_index); });
        tool(u"block-tool-remove"_s, u"delete"_s, true, [this] { m_page.remove(m_index); });
    }
    setHovered(false);
}

// Once placed, the tag and the tool strip are children of the page and not of the frame, so they
// would outlive it if they were not deleted here.
BlockFrame::~BlockFrame()
{
    delete m_tag;
    delete m_toolbar;
}

// A selected frame ignores hovering, since it is marked already. The constructor calls this too,
// to give the tag its first colours.
void BlockFrame::setHovered(bool hovered)
{
    m_hovered = hovered && !m_selected;
    const bool shown = m_selected || m_hovered;
    // The text on the primary colour (white in the light theme, dark where the dark theme's primary is light).
    m_tag->setStyleSheet(u"background: %1; color: %2; font-size: 9px; border-radius: 2px;"_s.arg(
        primary(m_selected ? 1.0 : 0.6).name(QColor::HexArgb), themeColor(ColorRole::onPrimary).name()));
    // Without a parent the tag would open as a window of its own, so it waits until the frame sits
    // on the page.
    m_tag->setVisible(shown && parentWidget());
    if (shown)
        placeTag();
    update();
}

// The frame adds nothing to the height of its view. Its outline is painted inside that area, so
// selecting a block does not push the others down.
int BlockFrame::heightForWidth(int width) const
{
    return m_view->hasHeightForWidth() ? m_view->heightForWidth(width) : m_view->sizeHint().height();
}

QSize BlockFrame::sizeHint() const
{
    return {m_view->sizeHint().width(), heightForWidth(m_view->sizeHint().width())};
}

void BlockFrame::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    m_page.select(m_index);
}

void BlockFrame::enterEvent(QEnterEvent*)
{
    m_page.m_hovered = m_index;
    setHovered(true);
}

void BlockFrame::leaveEvent(QEvent*)
{
    // Clears the page's note only if it still names this block, so that an index written by
    // another frame survives.
    if (m_page.m_hovered == m_index)
        m_page.m_hovered.reset();
    setHovered(false);
}

void BlockFrame::resizeEvent(QResizeEvent*)
{
    m_view->setGeometry(rect());
    placeTag();
}

// The tag and the strip do not move along by themselves, being siblings of the frame.
void BlockFrame::moveEvent(QMoveEvent*)
{
    placeTag();
}

// The tag above the block and the tool strip in its top-right corner stand on the page beside the block, not
// inside it, so that neither is cut where the block is thinner than they are (a divider).
void BlockFrame::placeTag()
{
    if (!parentWidget())
        return;
    if (m_tag->parentWidget() != parentWidget()) {
        m_tag->setParent(parentWidget());
        // Changing the parent hides a widget, so its visibility has to be set again; the tool
        // strip below needs the same.
        m_tag->setVisible(m_selected || m_hovered);
    }
    m_tag->adjustSize();
    // Stands 18 page units above the frame: for a frame at y 100 and zoom 2 the tag goes to 64.
    m_tag->move(x(), y() - int(18 * pageZoom(this)));
    m_tag->raise();
    if (!m_toolbar)
        return;
    if (m_toolbar->parentWidget() != parentWidget()) {
        m_toolbar->setParent(parentWidget());
        m_toolbar->show();
    }
    m_toolbar->adjustSize();
    // Lines up the right edges: a frame at x 40 and 500 wide puts a strip 120 wide at 420.
    m_toolbar->move(x() + width() - m_toolbar->width(), y());
    m_toolbar->raise();
}

void BlockFrame::paintEvent(QPaintEvent*)
{
    if (!m_selected && !m_hovered)
        return;
    QPainter painter(this);
    const double k = pageZoom(this);
    const double width = (m_selected ? 2 : 1) * k;
    painter.setPen(QPen(primary(m_selected ? 1.0 : 0.45), width));
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on the line it draws, so the rectangle is drawn in by half its width;
    // otherwise the outer half would be cut off. At zoom 1.5 a selected frame has a line of 3
    // pixels, drawn in by 1.5.
    painter.drawRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2));
}

// Starts the drag on the press itself. The page is told before the drag runs, so that the gaps
// widen and show themselves, and told again once it has ended.
bool BlockFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_handle && event->type() == QEvent::MouseButtonPress) {
        const BlockPtr& block = m_page.currentTemplate().blocks[std::size_t(m_index)];
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setData(QString::fromLatin1(blockIndexMime), QByteArray::number(m_index));
        drag->setMimeData(data);
        drag->setPixmap(dragLabel({}, TemplateLabels::block(widgets::uiTexts(), *block)));
        m_page.setDragging(true);
        // The drag runs its own event loop, in which a drop changes the template and the page may
        // even go away. Afterwards the page is reached only through this guarded pointer.
        QPointer<TemplateEditorPage> page(&m_page);
        drag->exec(Qt::MoveAction);
        if (page)
            page->setDragging(false);
        return true;
    }
    if (watched == m_handle && event->type() == QEvent::MouseButtonRelease)
        return true; // a tap on the handle does nothing
    return QWidget::eventFilter(watched, event);
}

DropZone::DropZone(TemplateEditorPage& page, int gap)
    : m_page(page)
    , m_gap(gap)
{
    setObjectName(u"drop-zone-"_s + QString::number(gap));
    setAcceptDrops(true);
}

// Idle, during a drag and under the pointer the gap is 2, 10 or 26 units high, plus 2 for the
// margin that paintEvent leaves. At zoom 1.5 that makes 6, 18 or 42 pixels.
QSize DropZone::sizeHint() const
{
    const double k = pageZoom(this);
    const double high = m_open ? 26 : m_page.dragging() ? 10 : 2;
    return {10, int(std::round((high + 2) * k))};
}

void DropZone::dragEnterEvent(QDragEnterEvent* event)
{
    // Leaving the event unaccepted tells Qt that this gap does not take the drag, so no drop
    // follows.
    if (!droppedBlock(event->mimeData()) && !droppedIndex(event->mimeData()))
        return;
    event->acceptProposedAction();
    m_open = true;
    // The height comes from sizeHint, so the layout must ask for it again; a repaint alone would
    // keep the old height.
    updateGeometry();
    update();
}

void DropZone::dragLeaveEvent(QDragLeaveEvent*)
{
    m_open = false;
    updateGeometry();
    update();
}

void DropZone::dropEvent(QDropEvent* event)
{
    // A drop is not followed by a leave event, so the gap has to be closed here as well.
    m_open = false;
    const QMimeData* data = event->mimeData();
    if (const BlockPtr block = droppedBlock(data)) {
        event->acceptProposedAction();
        m_page.insert(m_gap, block);
    } else if (const std::optional<int> from = droppedIndex(data)) {
        event->acceptProposedAction();
        // The gap number goes on unchanged, counted with the dragged block still in place, just as
        // the arrow buttons do it.
        m_page.move(*from, m_gap);
    }
}

void DropZone::paintEvent(QPaintEvent*)
{
    if (!m_open && !m_page.dragging())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double k = pageZoom(this);
    const QRectF strip = QRectF(rect()).adjusted(k, k, -k, -k);
    if (m_open) {
        painter.setBrush(primary(0.15));
        painter.setPen(QPen(primary(1), 2 * k));
        painter.drawRoundedRect(strip, 4 * k, 4 * k);
        // Keeps the plus sign within the strip while the gap has not yet grown to its open height.
        const double icon = std::min(strip.height() - 2, 18 * k);
        theme::Icon::paint(painter, QRectF(strip.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)), u"add"_s,
            themeColor(ColorRole::primary));
    } else {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(primary(0.35), k));
        painter.drawRoundedRect(strip, 4 * k, 4 * k);
    }
}

// A null view stands for an empty cell.
CellDrop::CellDrop(TemplateEditorPage& page, int row, int cell, QWidget* view)
    : m_page(page)
    , m_row(row)
    , m_cell(cell)
    , m_view(view)
{
    setObjectName(u"row-cell-"_s + QString::number(row) + u"-"_s + QString::number(cell));
    setAcceptDrops(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (m_view) {
        m_view->setParent(this);
        // Presses go through the preview to the cell, so they do not get caught by the widgets
        // inside it.
        m_view->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

// The property takes precedence, which gives a cell the right scale even where no page is found
// above it.
double CellDrop::zoom() const
{
    const QVariant k = property("canvasZoom");
    return k.isValid() ? k.toDouble() : pageZoom(this);
}

// An empty cell is 40 units high. Hovering puts 4 units around the preview: at zoom 1 and width
// 200 the preview gets 192, and if it needs 50 there, the cell takes 58, but never less than 40.
int CellDrop::heightForWidth(int width) const
{
    const double k = zoom();
    const int boxed = int(std::round(40 * k));
    if (!m_view)
        return boxed;
    const int inner = m_hover ? width - int(8 * k) : width;
    const int content = m_view->hasHeightForWidth() ? m_view->heightForWidth(inner) : m_view->sizeHint().height();
    return m_hover ? std::max(boxed, content + int(8 * k)) : content;
}

QSize CellDrop::sizeHint() const
{
    return {60, heightForWidth(60)};
}

// Only new blocks are taken, and no rows. A block dragged by its handle carries just an index and
// is not accepted here.
void CellDrop::dragEnterEvent(QDragEnterEvent* event)
{
    const BlockPtr block = droppedBlock(event->mimeData());
    if (!block || block->kind() == BlockKind::row)
        return;
    event->acceptProposedAction();
    m_hover = true;
    update();
}

void CellDrop::dragLeaveEvent(QDragLeaveEvent*)
{
    m_hover = false;
    update();
}

void CellDrop::dropEvent(QDropEvent* event)
{
    m_hover = false;
    const BlockPtr block = droppedBlock(event->mimeData());
    if (!block || block->kind() == BlockKind::row)
        return;
    event->acceptProposedAction();
    const auto& blocks = m_page.currentTemplate().blocks;
    // The indices date from when the cell was made, so the current template is checked again: the
    // row must still exist and still be a row.
    if (m_row < 0 || m_row >= int(blocks.size()))
        return;
    const auto* row = blocks[std::size_t(m_row)]->as<RowBlock>();
    if (!row)
        return;
    const int rowIndex = m_row;
    // The page receives a whole new row in which only this cell differs; a block already in the
    // cell is replaced.
    m_page.setBlock(rowIndex, withCell(*row, m_cell, block));
    m_page.select(rowIndex);
}

void CellDrop::resizeEvent(QResizeEvent*)
{
    if (m_view) {
        // The same 4 units that heightForWidth reckons with on each side; the two have to agree.
        const int margin = m_hover ? int(4 * zoom()) : 0;
        m_view->setGeometry(rect().adjusted(margin, margin, -margin, -margin));
    }
}

void CellDrop::paintEvent(QPaintEvent*)
{
    // A filled cell shows only its preview until a block is held over it. The highlight lies
    // behind the preview, as children are painted over their parent.
    if (m_view && !m_hover)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double k = zoom();
    const QRectF box = QRectF(rect()).adjusted(k, k, -k, -k);
    painter.setBrush(primary(m_hover ? 0.14 : 0.04));
    painter.setPen(QPen(primary(m_hover ? 1.0 : 0.4), (m_hover ? 2 : 1) * k));
    painter.drawRoundedRect(box, 4 * k, 4 * k);
    if (m_view)
        return;
    QFont font = painter.font();
    // The text never drops below 6 pixels: zoom 0.5 would give 4.
    font.setPixelSize(std::max(6, int(8 * k)));
    painter.setFont(font);
    painter.setPen(themeColor(ColorRole::primary));
    const QString text = widgets::uiTexts().tbEmptyCell();
    const double icon = 10 * k;
    // Starts below the icon: at zoom 1 the icon fills 4 to 14 from the top of the box and the text
    // begins at 16.
    const QRectF textBox = box.adjusted(4 * k, icon + 6 * k, -4 * k, -2 * k);
    theme::Icon::paint(painter, QRectF(box.center().x() - icon / 2, box.top() + 4 * k, icon, icon), u"add"_s,
        themeColor(ColorRole::primary));
    painter.drawText(textBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
}

} // namespace quillora::template_design
