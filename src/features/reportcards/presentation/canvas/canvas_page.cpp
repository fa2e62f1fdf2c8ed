/*
 * Builds the on-screen page as a vertical stack of child widgets, with blocks, optional drop zones
 * and a footer, between painted paper and a border on top. A new setup or catalogue goes through
 * rebuild, which deletes the stack and makes it again from m_setup. m_items holds the stacked
 * widgets in order, while m_views holds the block views, which may sit deeper inside them and
 * which picture paints directly. Sizes follow from the width: it sets the zoom, the zoom sets the
 * item heights, and these set the page height, which is never less than one page.
 */
#include "features/reportcards/presentation/canvas/canvas_page.h"

#include "features/reportcards/data/pdf/card_blocks.h"
#include "features/reportcards/data/pdf/card_render.h"
#include "features/reportcards/data/pdf/page_decoration.h"
#include "features/reportcards/domain/canvas_rules.h"
#include "features/reportcards/presentation/canvas/canvas_block_view.h"
#include "features/reportcards/presentation/canvas/canvas_drawing.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>

#include <cmath>

namespace quillora::reportcards {

using canvas::BlockView;

namespace {

// The watermark of the on-screen page, centred in the area inside the margins: the school's badge when it has
// one (fitted into 360 by 360 units, never enlarged, at 8 %), else while editing a faint accent shield.
void paintWatermark(QPainter& painter, const QRectF& area, const CanvasSetup& setup, const QColor& accent)
{
    if (!setup.layout.style.watermark)
        return;
    if (canvas::holdsPicture(setup.document.images.badge)) {
        const QImage badge = pdf::screenPicture(setup.document.images.badge);
        // A badge that gives no image leaves the page without a watermark; the shield does not
        // replace it.
        if (badge.isNull())
            return;
        // A 720 by 360 badge becomes 360 by 180, while one of 200 by 100 keeps its size.
        QSizeF fitted = QSizeF(badge.size());
        if (fitted.width() > 360 || fitted.height() > 360)
            fitted.scale(QSizeF(360, 360), Qt::KeepAspectRatio);
        painter.save();
        painter.setOpacity(0.08);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(area.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), badge);
        painter.restore();
        return;
    }
    if (!setup.editing)
        return;
    QColor faint = accent;
    faint.setAlphaF(0.07f);
    pdf::paintMark(painter, area, pdf::Mark::shield, 300, faint);
}

int itemHeight(const QWidget* item, int width)
{
    // Widgets without a height for their width, which hosts may supply as drop zones or wrappers,
    // count with their size hint.
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

// The cells of a grid row side by side, for the editor: equal widths with the row's gap between them, each at
// least 48 units high.
class RowCells final : public QWidget {
public:
    RowCells(QList<QWidget*> cells, double gapUnits, double units)
        : m_cells(std::move(cells))
        , m_gap(gapUnits)
        , m_units(units)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // The row becomes the parent of its cells, so they are deleted along with it.
        for (QWidget* cell : std::as_const(m_cells))
            cell->setParent(this);
    }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override
    {
        // The tallest cell sets the row's height. The minimum scales too: 750 pixels for 500 units
        // make it 72.
        const double k = width / m_units;
        int height = int(std::round(48 * k));
        for (const QWidget* cell : m_cells)
            height = std::max(height, itemHeight(cell, cellWidth(width)));
        return height;
    }
    [[nodiscard]] QSize sizeHint() const override { return {int(m_units), heightForWidth(int(m_units))}; }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const double k = width() / m_units;
        const int w = cellWidth(width());
        double x = 0;
        for (QWidget* cell : std::as_const(m_cells)) {
            // Set before the geometry, so that a cell already finds the current zoom when it
            // handles its resize.
            cell->setProperty("canvasZoom", k);
            cell->setGeometry(int(std::round(x)), 0, w, height());
            // x stays fractional and is rounded anew for each cell, so rounding errors do not add
            // up along the row.
            x += w + m_gap * k;
        }
    }

private:
    [[nodiscard]] int cellWidth(int width) const
    {
        const auto n = std::max<qsizetype>(1, m_cells.size());
        const double k = width / m_units;
        // Two cells in 750 pixels for 500 units, with a gap of 10 units, get (750 - 15) / 2 = 367
        // pixels each, rounded down so that the row does not overflow.
        return std::max(1, int((width - double(n - 1) * m_gap * k) / double(n)));
    }

    QList<QWidget*> m_cells;
    double m_gap;
    double m_units;
};

} // namespace

// The page border, painted over the blocks; it lets the pointer through to them.
class CanvasPage::Border final : public QWidget {
public:
    explicit Border(CanvasPage& page)
        : QWidget(&page)
        , m_page(page)
    {
        // The border covers the entire page, so without this it would catch each click and drag
        // meant for a block.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Zoom and style are read from the page at each paint, so the border holds no copy that
        // could go stale.
        const double k = m_page.zoom();
        painter.scale(k, k);
        const tpl::TemplateStyle& style = m_page.m_setup.layout.style;
        pdf::paintBorder(painter, QSizeF(width() / k, height() / k), style.pageBorder, pdf::hexColour(style.accent),
            pdf::PatternOrigin::top);
    }

private:
    CanvasPage& m_page;
};

CanvasPage::CanvasPage(CanvasSetup setup, const l10n::AppLocalizations& catalogue, QWidget* parent)
    : QWidget(parent)
    , m_setup(std::move(setup))
    , m_catalogue(pdf::ownCatalogue(catalogue))
{
    setObjectName(QStringLiteral("canvas_page"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 51));
    // With no offset the shadow spreads evenly on all sides.
    shadow->setOffset(0, 0);
    shadow->setBlurRadius(18);
    setGraphicsEffect(shadow);
    rebuild();
}

CanvasPage::~CanvasPage() = default;

void CanvasPage::setSetup(CanvasSetup setup)
{
    m_setup = std::move(setup);
    rebuild();
}

void CanvasPage::setCatalogue(const l10n::AppLocalizations& catalogue)
{
    m_catalogue = pdf::ownCatalogue(catalogue);
    rebuild();
}

double CanvasPage::zoom() const
{
    // A page without a width yet gets zoom 1, as other methods divide by this value.
    return width() > 0 ? width() / pageWidth : 1;
}

void CanvasPage::rebuild()
{
    // Deleting the items also deletes the views inside them, so m_views holds dangling pointers
    // until it is cleared below. The border is not among the items and is deleted separately.
    qDeleteAll(m_items);
    m_items.clear();
    delete m_border;
    m_views.clear();

    const auto document = std::make_shared<const ReportCardDocument>(m_setup.document);
    const auto layout = std::make_shared<const tpl::ReportTemplate>(m_setup.layout);
    const pdf::CardRender render = pdf::CardRender(document, layout, m_catalogue).onScreen(m_setup.editing);
    const double units = pageWidth - 2 * m_setup.layout.margin;

    // Gap i lies before block i and the last one after all blocks, so three blocks have gaps 0 to
    // 3. The host may return null to leave a gap without a zone.
    const auto addGap = [&](int gap) {
        if (!m_setup.dropZone)
            return;
        if (QWidget* zone = m_setup.dropZone(gap)) {
            zone->setParent(this);
            m_items.append(zone);
        }
    };
    const int count = int(m_setup.layout.blocks.size());
    for (int i = 0; i < count; ++i) {
        addGap(i);
        const tpl::BlockPtr& block = m_setup.layout.blocks[std::size_t(i)];
        // The index still counts an empty block, so gap and block numbers match the positions in
        // the layout.
        if (!block)
            continue;
        const bool selected = m_setup.selected == i;
        BlockView* view = nullptr;
        // The draggable views are made just for the selected block, and only when the host gave
        // the matching callback. A student block without a photo has nothing to drag and gets the
        // plain view.
        if (selected && m_setup.onColumnsChanged && block->kind() == tpl::BlockKind::resultsTable) {
            view = new canvas::TableView(
                render, block, units, [changed = m_setup.onColumnsChanged, i](std::vector<tpl::ResultColumn> columns) {
                    changed(i, std::move(columns));
                });
        } else if (selected && m_setup.onBlockChanged && block->kind() == tpl::BlockKind::studentDetails
            && block->as<tpl::StudentDetailsBlock>()->settings().photo != tpl::PhotoPlacement::none) {
            view = new canvas::StudentView(render, block, units,
                [changed = m_setup.onBlockChanged, i](tpl::BlockPtr next) { changed(i, std::move(next)); });
        } else if (m_setup.cellDrop && block->kind() == tpl::BlockKind::row) {
            QList<QWidget*> cells;
            const auto& row = block->as<tpl::RowBlock>()->settings().cells;
            const double gap = 0.8 * render.fontSize();
            // The cells share what the gaps leave: at font size 10 the gap is 8, so two cells in
            // 500 units are laid out at 246 each.
            const double cellUnits
                = (units - double(row.size() - 1) * gap) / double(std::max<std::size_t>(1, row.size()));
            for (std::size_t c = 0; c < row.size(); ++c) {
                QWidget* cellView = nullptr;
                if (row[c]) {
                    auto* drawn = new BlockView(print::column(render.spaced(*row[c])), cellUnits);
                    drawn->setObjectName(QStringLiteral("canvas_cell_%1_%2").arg(i).arg(c));
                    m_views.append(drawn);
                    cellView = drawn;
                }
                QWidget* cell = m_setup.cellDrop(i, int(c), cellView);
                // Each position needs a widget to keep its place in the row, so the drawing or
                // else a blank widget stands in when the host returns null.
                cells.append(cell ? cell : cellView ? cellView : new QWidget);
            }
            auto* box = new RowCells(cells, gap, units);
            box->setObjectName(QStringLiteral("canvas_block_%1").arg(i));
            // A wrapper must take the box inside itself: only the returned widget is placed and
            // later deleted, and picture needs the page to be an ancestor of the views.
            QWidget* shown = m_setup.decorate ? m_setup.decorate(i, box) : box;
            if (!shown)
                shown = box;
            shown->setParent(this);
            m_items.append(shown);
            // The row's cells are already in m_views, so the row itself is not added there.
            continue;
        } else {
            view = new BlockView(print::column(render.spaced(*block)), units);
        }
        view->setObjectName(QStringLiteral("canvas_block_%1").arg(i));
        m_views.append(view);
        QWidget* shown = m_setup.decorate ? m_setup.decorate(i, view) : view;
        if (!shown)
            shown = view;
        shown->setParent(this);
        m_items.append(shown);
    }
    addGap(count);
    auto* footer = new BlockView(render.footer({1, 1}), units, this);
    footer->setObjectName(QStringLiteral("canvas_footer"));
    m_views.append(footer);
    m_items.append(footer);

    m_border = new Border(*this);
    // Qt keeps children added to a visible parent hidden until they are shown.
    for (QWidget* item : std::as_const(m_items))
        item->show();
    m_border->show();
    layOut();
    updateGeometry();
    update();
}

double CanvasPage::unitsHighAt(int width) const
{
    if (width <= 0)
        return pageHeight;
    // Item heights are in pixels and are turned back into units: 1500 pixels at zoom 1.5 are 1000
    // units, and margins of 40 make 1080. The page takes that or pageHeight, whichever is greater.
    const double k = width / pageWidth;
    const double margin = m_setup.layout.margin;
    const int inner = int(std::round((pageWidth - 2 * margin) * k));
    double content = 0;
    for (const QWidget* item : m_items)
        content += itemHeight(item, inner);
    return std::max(pageHeight, content / k + 2 * margin);
}

int CanvasPage::heightForWidth(int width) const
{
    return int(std::ceil(unitsHighAt(width) * width / pageWidth));
}

QSize CanvasPage::sizeHint() const
{
    return {int(pageWidth), heightForWidth(int(pageWidth))};
}

void CanvasPage::layOut()
{
    const double k = zoom();
    const double margin = m_setup.layout.margin * k;
    // The same rounding as in unitsHighAt, so that items are placed with the heights the page was
    // measured with.
    const int inner = int(std::round((pageWidth - 2 * m_setup.layout.margin) * k));
    double y = margin;
    for (QWidget* item : std::as_const(m_items)) {
        const int height = itemHeight(item, inner);
        item->setGeometry(int(std::round(margin)), int(std::round(y)), inner, height);
        y += height;
    }
    if (m_border) {
        m_border->setGeometry(rect());
        // Newer siblings are stacked above older ones, so the border is raised again after each
        // layout.
        m_border->raise();
    }
}

bool CanvasPage::event(QEvent* event)
{
    // Qt sends this when a child's size hint changes. The page has no QLayout to react to it, so
    // it places the items itself.
    if (event->type() == QEvent::LayoutRequest) {
        layOut();
        // The page's own height follows its items': the host sizes it anew.
        updateGeometry();
    }
    return QWidget::event(event);
}

void CanvasPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void CanvasPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double k = zoom();
    painter.scale(k, k);
    // Just the paper and watermark are painted here; the blocks and border are child widgets that
    // paint themselves afterwards.
    paintPaper(painter);
}

void CanvasPage::paintPaper(QPainter& painter) const
{
    // The height is the widget's real one in units, so the paper and the centred watermark follow
    // a page that has grown past pageHeight.
    const QSizeF page(pageWidth, height() / zoom());
    pdf::paintPaper(painter, page, m_setup.layout.style, pdf::PatternOrigin::top);
    const double margin = m_setup.layout.margin;
    paintWatermark(painter, QRectF(margin, margin, page.width() - 2 * margin, page.height() - 2 * margin), m_setup,
        pdf::hexColour(m_setup.layout.style.accent));
}

QImage CanvasPage::picture(int width, double ratio)
{
    // This resizes the page itself, not a copy. The explicit layout is needed because Qt holds
    // back resize events for a widget that is not shown.
    resize(width, heightForWidth(width));
    layOut();
    const double k = zoom();
    // A page of 600 by 800 at ratio 2 becomes an image of 1200 by 1600 pixels, still drawn in
    // logical coordinates.
    QImage image((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(k, k);
    paintPaper(painter);
    // Drawing from m_views leaves out drop zones, wrappers and drag feedback. Each view's place is
    // mapped to the page and divided by the zoom, as the painter works in units.
    for (const BlockView* view : std::as_const(m_views)) {
        const QRectF at(QPointF(view->mapTo(this, QPoint(0, 0))) / k, QSizeF(view->unitsWide(), view->unitsHigh()));
        canvas::paintBlock(painter, view->drawing(), at, k);
    }
    const tpl::TemplateStyle& style = m_setup.layout.style;
    // Painted last, so that the border lies over the blocks as it does on screen.
    pdf::paintBorder(painter, QSizeF(pageWidth, height() / k), style.pageBorder, pdf::hexColour(style.accent),
        pdf::PatternOrigin::top);
    return image;
}

} // namespace quillora::reportcards
