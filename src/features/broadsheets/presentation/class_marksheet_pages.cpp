/*
 * Paints a class mark sheet as paper-like pages and shows them in a scroll area. A page draws its
 * slice of the pupils in unscaled page units; the painter's scale and the widget's fixed size
 * apply the zoom. The scroll area holds the sheet, the heading and the selected cell. Pages point
 * to the first two and receive copies of the selection, so a tap travels up through a callback and
 * comes back to all pages. Setting a sheet creates the pages, and each resize recomputes their
 * width and scale, changing how they are held when the window crosses the phone width.
 */
#include "features/broadsheets/presentation/class_marksheet_pages.h"

#include "core/widgets/zoom_viewer.h"

#include "core/widgets/interface_texts.h"
#include "features/broadsheets/data/academia_format.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::broadsheets {
namespace {

// Heights in page units, before scaling. naturalHeight() and cellRect() add them up and
// paintEvent() moves down by the same amounts, so all three have to agree or taps land on the
// wrong row.
constexpr double topPadding = 24;
constexpr double headerHeight = 110;
constexpr double rowHeight = 34;
constexpr double summaryGap = 14;
constexpr double summaryHeight = 56;
// From top to bottom: a gap, the page number, a gap, the brand line and the bottom margin, 59 in
// all.
constexpr double footerHeight = 10 + 14 + 3 + 12 + 20;
constexpr double pageGap = 16;
constexpr int phoneWidth = 700;

// Fixed colours instead of theme colours, so a page looks like paper under a dark theme too.
const QColor paper(0xFF, 0xFF, 0xFF);
const QColor ink(0x33, 0x33, 0x33);
const QColor grey(0x75, 0x75, 0x75);
const QColor rule(0xBD, 0xBD, 0xBD);
const QColor headerFill(0xEE, 0xEE, 0xEE);
const QColor stripe(0xF7, 0xF7, 0xF7);
const QColor red(0xB3, 0x26, 0x1E);
// The lighter tint marks the row and column of the selection, the darker one the selected cell
// itself.
const QColor lineTint(0xE3, 0xF0, 0xFF);
const QColor cellTint(0xB9, 0xD7, 0xFF);

// Converts pixels at 96 to the inch into points, so 15 pixels become 11.25 points. The family
// comes from `base`.
QFont sized(const QFont& base, double pixels, bool bold = false)
{
    QFont font = base;
    font.setPointSizeF(pixels * 72.0 / 96.0);
    font.setBold(bold);
    return font;
}

// Text on one line in `box`, scaled down until it fits.
void fitText(
    QPainter& painter, const QRectF& box, const QString& text, QFont font, Qt::Alignment align, bool underline = false)
{
    const double room = box.width() - 4;
    const double wide = QFontMetricsF(font).horizontalAdvance(text);
    // Shrinks the font by the ratio of room to text: a text 50 wide in a room of 40 goes from 7.5
    // to 6 points. It stops at 3 points, so an extremely long text may still not fit.
    if (wide > room && wide > 0)
        font.setPointSizeF(std::max(3.0, font.pointSizeF() * room / wide));
    font.setUnderline(underline);
    painter.setFont(font);
    painter.drawText(box.adjusted(2, 0, -2, 0), int(align | Qt::AlignVCenter) | Qt::TextSingleLine, text);
}

} // namespace

// The page keeps the two pointers without owning them, so sheet and heading must outlive it. The
// columns are worked out once here and have to exist before relayout() divides the width among
// them.
ClassMarksheetPage::ClassMarksheetPage(const Broadsheet* sheet, const SheetHeading* heading, Layout layout,
    std::function<void(MarksheetSelection)> onTap, QWidget* parent)
    : QWidget(parent)
    , m_sheet(sheet)
    , m_heading(heading)
    , m_layout(layout)
    , m_onTap(std::move(onTap))
{
    setObjectName(u"ac-page-"_s + QString::number(layout.index));
    m_columns = marksheetColumns(*m_sheet, *m_heading, widgets::uiTexts());
    relayout();
}

// An unchanged selection returns early, which spares a repaint of the page.
void ClassMarksheetPage::setSelection(std::optional<MarksheetSelection> selection)
{
    if (m_selection == selection)
        return;
    m_selection = selection;
    update();
}

void ClassMarksheetPage::setLayout(Layout layout)
{
    m_layout = layout;
    relayout();
}

// Column widths come from the unscaled width, and only the widget's size includes the scale.
// Rounding up keeps the last part of a pixel from being cut off. The explicit update() repaints
// even when the size stays the same.
void ClassMarksheetPage::relayout()
{
    m_widths = marksheetWidths(m_columns, m_layout.width);
    setFixedSize(qCeil(m_layout.width * m_layout.scale), qCeil(naturalHeight() * m_layout.scale));
    update();
}

double ClassMarksheetPage::tableWidth() const
{
    double width = 0;
    for (double column : m_widths)
        width += column;
    return width;
}

// Must equal what paintEvent() adds for the heading: 26 on later pages, and on the first page 48,
// or 64 with a class master.
double ClassMarksheetPage::headingHeight() const
{
    if (m_layout.index > 0)
        return 16 + 10;
    return 20 + 16 + (m_heading->classMaster ? 16 : 0) + 12;
}

// A first page with 10 pupils and no class master is 24 + 48 + 110 + 340 + 59 = 581 high; the
// summary box and its gap add 70.
double ClassMarksheetPage::naturalHeight() const
{
    const int rows = m_layout.endRow - m_layout.firstRow;
    return topPadding + headingHeight() + headerHeight + rows * rowHeight
        + (hasSummary() ? summaryGap + summaryHeight : 0) + footerHeight;
}

// `row` counts through the whole sheet, not from the top of the page. A cell outside this page
// gives an empty rectangle. The result is in widget pixels: on a later page the first row starts
// at 24 + 26 + 110 = 160, which is 80 at half scale.
QRectF ClassMarksheetPage::cellRect(int col, int row) const
{
    if (row < m_layout.firstRow || row >= m_layout.endRow || col < 0 || col >= m_widths.size())
        return {};
    double x = marksheetSideMargin;
    for (int i = 0; i < col; ++i)
        x += m_widths[i];
    const double y = topPadding + headingHeight() + headerHeight + (row - m_layout.firstRow) * rowHeight;
    const double s = m_layout.scale;
    return {x * s, y * s, m_widths[col] * s, rowHeight * s};
}

// Tries the cells from the top left. A rectangle includes its edges, so a press on a shared border
// goes to the cell above or to the left. A press outside the cells is left to QWidget.
void ClassMarksheetPage::mousePressEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    for (int row = m_layout.firstRow; row < m_layout.endRow; ++row) {
        for (int col = 0; col < m_widths.size(); ++col) {
            if (cellRect(col, row).contains(at)) {
                if (m_onTap)
                    m_onTap({col, row});
                return;
            }
        }
    }
    QWidget::mousePressEvent(event);
}

void ClassMarksheetPage::paintEvent(QPaintEvent*)
{
    const l10n::AppLocalizations& texts = widgets::uiTexts();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // From here on all coordinates are page units, whatever the zoom.
    painter.scale(m_layout.scale, m_layout.scale);
    const double width = m_layout.width;
    const double height = naturalHeight();
    painter.fillRect(QRectF(0, 0, width, height), paper);
    painter.setPen(QColor(0, 0, 0, 28));
    // The half-unit inset keeps the outline inside the page, where it is not cut off at the
    // widget's edge.
    painter.drawRect(QRectF(0, 0, width, height).adjusted(0.5, 0.5, -0.5, -0.5));

    const QFont base = font();
    const double left = marksheetSideMargin;
    const double inner = width - 2 * marksheetSideMargin;
    // `y` runs down the page, and each block below starts where the one before it ended, so the
    // order of the blocks matters.
    double y = topPadding;

    // The heading: in full on the first page, one grey line on the others.
    if (m_layout.index == 0) {
        painter.setPen(ink);
        painter.setFont(sized(base, 15, true));
        painter.drawText(QRectF(left, y, inner, 20), Qt::AlignCenter | Qt::TextSingleLine, m_heading->title);
        y += 20;
        painter.setFont(sized(base, 11));
        painter.drawText(QRectF(left, y, inner, 16), Qt::AlignCenter | Qt::TextSingleLine, m_heading->subtitle);
        y += 16;
        if (m_heading->classMaster) {
            painter.drawText(QRectF(left, y, inner, 16), Qt::AlignCenter | Qt::TextSingleLine, *m_heading->classMaster);
            y += 16;
        }
        y += 12;
    } else {
        painter.setPen(grey);
        painter.setFont(sized(base, 10));
        painter.drawText(QRectF(left, y, inner, 16), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            m_heading->title + u"  ·  "_s + m_heading->subtitle);
        y += 26;
    }

    // The header row: turned headings standing at the bottom centre of their cells.
    double x = left;
    for (int col = 0; col < m_columns.size(); ++col) {
        const MarksheetColumn& column = m_columns[col];
        const QRectF box(x, y, m_widths[col], headerHeight);
        // The selected column is tinted in the header of every page, because all pages hold the
        // same selection.
        painter.fillRect(box, m_selection && m_selection->col == col ? lineTint : headerFill);
        painter.setPen(ink);
        if (column.turned) {
            // After the move to the bottom left corner and the turn, x runs up the cell and y runs
            // to the right. The text box is therefore 102 long, the header height less 8, and as
            // deep as the column is wide.
            painter.save();
            painter.translate(box.left(), box.bottom());
            painter.rotate(-90);
            painter.setFont(sized(base, 9.5, column.bold));
            painter.drawText(QRectF(4, 0, headerHeight - 8, box.width()),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, column.heading);
            painter.restore();
        } else {
            painter.setFont(sized(base, 9.5, true));
            painter.drawText(
                box.adjusted(4, 4, -4, -4), Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, column.heading);
        }
        painter.setPen(rule);
        painter.drawRect(box);
        x += m_widths[col];
    }
    y += headerHeight;

    // The pupils.
    for (int row = m_layout.firstRow; row < m_layout.endRow; ++row) {
        x = left;
        const bool selectedRow = m_selection && m_selection->row == row;
        for (int col = 0; col < m_columns.size(); ++col) {
            const MarksheetColumn& column = m_columns[col];
            const QRectF box(x, y, m_widths[col], rowHeight);
            // The stripe follows the row's number in the sheet, so it does not depend on where a
            // page begins. The tests below go from the single cell to its row and column, so the
            // cell keeps its stronger tint.
            QColor fill = row % 2 == 1 ? stripe : paper;
            if (m_selection && m_selection->row == row && m_selection->col == col)
                fill = cellTint;
            else if (selectedRow || (m_selection && m_selection->col == col))
                fill = lineTint;
            painter.fillRect(box, fill);
            const MarksheetCell cell = marksheetCell(*m_sheet, column, row, texts);
            if (column.kind == MarksheetColumn::Kind::pupil) {
                painter.setPen(ink);
                painter.setFont(sized(base, 10, true));
                // Names are cut with an ellipsis instead of being shrunk like the other cells, so
                // they all keep one size. The metrics use the bold font just set on the painter.
                const QString name
                    = QFontMetricsF(painter.font()).elidedText(cell.text, Qt::ElideRight, box.width() - 8);
                painter.drawText(QRectF(box.left() + 4, box.top() + 3, box.width() - 8, 15),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
                painter.setPen(grey);
                painter.setFont(sized(base, 8.5));
                painter.drawText(QRectF(box.left() + 4, box.top() + 18, box.width() - 8, 13),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, marksheetPupilNote(*m_sheet, row));
            } else {
                painter.setPen(cell.red ? red : ink);
                const bool remark = column.kind == MarksheetColumn::Kind::remark;
                // Red values are underlined as well, so they stand out even without colour.
                fitText(painter, box, cell.text, sized(base, 10, cell.bold), remark ? Qt::AlignLeft : Qt::AlignHCenter,
                    cell.red);
            }
            painter.setPen(rule);
            painter.drawRect(box);
            x += m_widths[col];
        }
        y += rowHeight;
    }

    // The sheet's figures, on the last page.
    if (hasSummary()) {
        y += summaryGap;
        const QRectF box(left, y, tableWidth(), summaryHeight);
        painter.setPen(rule);
        painter.drawRect(box);
        const auto items = acSummaryItems(*m_sheet, texts);
        // The lower limit of 1 avoids a division by zero when there are no figures.
        const double share = box.width() / std::max<qsizetype>(1, items.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            // The value takes 20 units and its label the same slot 22 lower, so the label ends 50
            // below the top of the 56 high box.
            const QRectF slot(box.left() + i * share, box.top() + 8, share, 20);
            painter.setPen(ink);
            painter.setFont(sized(base, 13, true));
            painter.drawText(slot, Qt::AlignCenter | Qt::TextSingleLine, items[i].second);
            painter.setPen(grey);
            painter.setFont(sized(base, 9));
            painter.drawText(slot.translated(0, 22), Qt::AlignCenter | Qt::TextSingleLine, items[i].first);
        }
        y += summaryHeight;
    }

    // Page n of m, then the brand line.
    y += 10;
    painter.setPen(grey);
    painter.setFont(sized(base, 9));
    const QString pageOf
        = acFixed(texts, u"Page %1 of %2"_s, u"Page %1 sur %2"_s).arg(m_layout.index + 1).arg(m_layout.count);
    painter.drawText(QRectF(left, y, inner, 14), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, pageOf);
    y += 14 + 3;
    QFont mono(u"Courier"_s);
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSizeF(8 * 72.0 / 96.0);
    mono.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    painter.setFont(mono);
    painter.drawText(
        QRectF(left, y, inner, 12), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, texts.printBrandMark());
}

ClassMarksheetPages::ClassMarksheetPages(QWidget* parent)
    : QScrollArea(parent)
{
    setObjectName(u"ac-sheet-scroll"_s);
    setFrameShape(QFrame::NoFrame);
    // The list is sized by its own layout and not by the viewport, so pages wider than the window
    // make the area scroll.
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list = new QWidget;
    m_list->setObjectName(u"ac-sheet-pages"_s);
    auto* column = new QVBoxLayout(m_list);
    column->setSpacing(int(pageGap));
    column->setSizeConstraint(QLayout::SetFixedSize);
    setWidget(m_list);
}

// Pages point to the members and not to the arguments, so the new data is moved in before new
// pages are made. The old pages are deleted before control returns to the event loop and are not
// painted with the new sheet.
void ClassMarksheetPages::setSheet(Broadsheet sheet, SheetHeading heading)
{
    m_sheet = std::move(sheet);
    m_heading = std::move(heading);
    qDeleteAll(m_pages);
    m_pages.clear();
    const int count = marksheetPageCount(m_sheet);
    const int rows = int(m_sheet.rows.size());
    for (int i = 0; i < count; ++i) {
        // Width 0 and scale 1 only hold the place until arrange() sets the real values. The end
        // row is exclusive and limited to the row count: at 20 rows a page, 45 pupils would give 0
        // to 20, 20 to 40 and 40 to 45.
        ClassMarksheetPage::Layout layout {
            0, 1, i, count, i * marksheetRowsPerPage, std::min(rows, (i + 1) * marksheetRowsPerPage)};
        auto* page = new ClassMarksheetPage(
            &m_sheet, &m_heading, layout, [this](MarksheetSelection cell) { tap(cell); }, m_list);
        page->setSelection(m_selection);
        m_pages.append(page);
    }
    // Set before placing the pages, so that arrange() sees no change of mode and does not place
    // them a second time.
    m_phone = window()->width() < phoneWidth;
    placePages();
    arrange();
}

void ClassMarksheetPages::placePages()
{
    QLayout* column = m_list->layout();
    // Deletes only the layout items; the widgets they referred to live on.
    while (QLayoutItem* item = column->takeAt(0))
        delete item;
    // The pages have to leave their viewers first, because deleting a viewer would delete the page
    // inside it.
    for (ClassMarksheetPage* page : std::as_const(m_pages))
        page->setParent(m_list);
    qDeleteAll(m_viewers);
    m_viewers.clear();
    for (ClassMarksheetPage* page : std::as_const(m_pages)) {
        if (!m_phone) {
            column->addWidget(page);
            // Changing the parent hides a widget, so the page must be shown again.
            page->show();
            continue;
        }
        // On a phone each page is drawn to fit the width and can be pinched larger and panned.
        auto* viewer = new widgets::ZoomViewer(
            page,
            [this, page](double zoom) {
                // The zoom multiplies the scale that fits the width: a fit of 0.5 at zoom 2 draws
                // the page at its natural size. The page is laid out again at that scale, so its
                // text stays sharp.
                ClassMarksheetPage::Layout layout = page->pageLayout();
                layout.scale = m_fitScale * zoom;
                page->setLayout(layout);
            },
            m_list);
        viewer->setObjectName(u"ac-page-zoom-"_s + QString::number(page->pageLayout().index));
        column->addWidget(viewer);
        // Viewers are added in page order, as arrange() pairs the two lists by index.
        m_viewers.append(viewer);
    }
}

// A second tap on the selected cell clears the selection. All pages are told, since the column
// tint runs through each of them.
void ClassMarksheetPages::tap(MarksheetSelection cell)
{
    if (m_selection == cell)
        m_selection.reset();
    else
        m_selection = cell;
    for (ClassMarksheetPage* page : std::as_const(m_pages))
        page->setSelection(m_selection);
}

void ClassMarksheetPages::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    arrange();
}

// Works from the current widths each time, so it can be called repeatedly. The mode depends on the
// width of the whole window, not of this area, and crossing the limit places the pages anew before
// they are measured.
void ClassMarksheetPages::arrange()
{
    const bool phone = window()->width() < phoneWidth;
    if (phone != m_phone) {
        m_phone = phone;
        placePages();
    }
    const double natural = naturalPageWidth(m_sheet, m_heading);
    const int margin = phone ? 8 : 24;
    m_list->layout()->setContentsMargins(margin, margin, margin, margin);
    const double available = std::max(0, viewport()->width() - 2 * margin);
    // Pages are shrunk to fit but not enlarged: with a natural width of 1000 and a phone viewport
    // of 400, 384 remain between the margins and the scale is 0.384. When no room is left, the
    // scale falls back to 1.
    m_fitScale = available > 0 ? std::min(1.0, available / natural) : 1;
    for (qsizetype i = 0; i < m_pages.size(); ++i) {
        ClassMarksheetPage* page = m_pages[i];
        ClassMarksheetPage::Layout layout = page->pageLayout();
        // A phone keeps the natural width and scales the page down. A larger window keeps scale 1
        // and widens the columns to fill the room, or scrolls when the natural width does not fit.
        layout.width = phone ? natural : std::max(natural, available);
        layout.scale = phone ? m_fitScale : 1;
        page->setLayout(layout);
        if (phone)
            m_viewers[i]->setFittedSize(page->size());
    }
    // Brings the list to the size of the pages laid out above, which sets the range of the scroll
    // bars.
    m_list->adjustSize();
}

} // namespace quillora::broadsheets
