/*
 * Shows a titled group of figures as tiles in evenly filled rows. A row count is derived from the
 * width, and one arranging pass serves both for measuring the height and for placing the tiles, so
 * the two agree. Replacing the tiles deletes the old ones, adds the new ones to the grid and
 * collapses the strip when none are left. The tiles are not stored separately: the grid's children
 * are the list.
 */
#include "core/widgets/overview_strip.h"

#include "core/widgets/icon_view.h"
#include "core/widgets/kit.h"
#include "core/widgets/one_line_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using quillora::theme::TextStyle;

namespace quillora::widgets {
namespace {

constexpr int tileGap = 8;
// The narrowest a tile gets when several share a row; a single tile per row may be narrower.
constexpr int tileMinWidth = 132;

// The tiles in balanced rows: equal widths within a row, every tile of a row as high as the tallest.
class BalancedRowsLayout final : public QLayout {
public:
    explicit BalancedRowsLayout(QWidget* parent)
        : QLayout(parent)
    {
        // arrange() does not account for margins, so they have to be zero.
        setContentsMargins(0, 0, 0, 0);
    }
    ~BalancedRowsLayout() override
    {
        // A layout subclass must delete its own items; the tiles themselves belong to the grid
        // widget.
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem* item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    // Gives null past the end, which Qt relies on to stop when walking through a layout.
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override
    {
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override
    {
        const int n = int(m_items.size());
        // The width that fits all tiles in one row: three need 3 × 132 + 2 × 8 = 412.
        const int width = n * tileMinWidth + qMax(0, n - 1) * tileGap;
        return {width, heightForWidth(width)};
    }
    QSize minimumSize() const override { return {tileMinWidth, heightForWidth(tileMinWidth)}; }
    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

    QList<int> rows(int width) const { return balanceRows(int(m_items.size()), width); }

private:
    // Returns the total height for the rectangle's width and moves the tiles only when apply is
    // set. The rectangle's own height is not used.
    int arrange(const QRect& rect, bool apply) const
    {
        int y = rect.y();
        int first = 0;
        for (const int inRow : rows(rect.width())) {
            int height = 0;
            for (int i = first; i < first + inRow; ++i)
                height = qMax(height, m_items[i]->sizeHint().height());
            if (apply) {
                const double width = (rect.width() - (inRow - 1) * tileGap) / double(inRow);
                for (int i = first; i < first + inRow; ++i) {
                    // Both edges are rounded from exact positions, so rounding errors do not add
                    // up. Three tiles in 420 are 134.67 wide each and come out as 135, 134 and 135
                    // with gaps of 8, ending exactly at 420.
                    const int left = rect.x() + qRound((i - first) * (width + tileGap));
                    const int right = rect.x() + qRound((i - first) * (width + tileGap) + width);
                    m_items[i]->setGeometry(QRect(left, y, right - left, height));
                }
            }
            y += height + tileGap;
            first += inRow;
        }
        // The loop adds a gap after every row, so the last one is taken off again; without tiles
        // there is none to remove.
        return first == 0 ? 0 : y - rect.y() - tileGap;
    }

    QList<QLayoutItem*> m_items;
};

} // namespace

// Uses the fewest rows that fit, then spreads the tiles over them. Four tiles in a width of 420
// could go three to a row, which needs two rows, so they become 2 and 2 rather than 3 and 1. Five
// become 3 and 2.
QList<int> balanceRows(int tileCount, int width)
{
    if (tileCount <= 0)
        return {};
    // Each tile is counted with a gap, and the added gap makes up for the last tile having none:
    // 412 gives 420 / 140 = 3, while 411 gives 2. At least one keeps the division below valid on a
    // very narrow strip.
    const int mostPerRow = qMax(1, (width + tileGap) / (tileMinWidth + tileGap));
    const int rowCount = (tileCount + mostPerRow - 1) / mostPerRow;
    const int perRow = (tileCount + rowCount - 1) / rowCount;
    QList<int> rows;
    for (int left = tileCount; left > 0; left -= perRow)
        rows.append(qMin(perRow, left));
    return rows;
}

StatTile::StatTile(Fields fields, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(u"statTile"_s);
    setProperty("outlinedBox", true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);

    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    if (!fields.icon.isEmpty()) {
        auto* icon = new IconView(
            fields.icon, 16, fields.alert ? theme::ColorRole::error : theme::ColorRole::onSurfaceVariant, this);
        icon->setObjectName(u"statTileIcon"_s);
        top->addWidget(icon);
    }
    m_label = new OneLineLabel(OneLineLabel::Overflow::elide, this);
    m_label->setObjectName(u"statTileLabel"_s);
    theme::setTextStyle(m_label, TextStyle::bodySmall);
    m_label->setText(fields.label);
    top->addWidget(m_label, 1);
    column->addLayout(top);

    // A long value is kept whole in a smaller font, whereas the label above may be cut.
    m_value = new OneLineLabel(OneLineLabel::Overflow::shrink, this);
    m_value->setObjectName(u"statTileValue"_s);
    theme::setTextStyle(m_value, TextStyle::headlineSmall);
    // A tone, not a colour: it follows a change of theme.
    if (fields.alert)
        setTone(m_value, Tone::error);
    m_value->setText(fields.value);
    column->addWidget(m_value);
}

QString StatTile::label() const
{
    return m_label->text();
}
QString StatTile::value() const
{
    return m_value->text();
}
void StatTile::setValue(const QString& value)
{
    m_value->setText(value);
}

OverviewStrip::OverviewStrip(const QString& title, const QList<StatTile::Fields>& tiles, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"overviewStrip"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(8);
    m_title = makeLabel(title, TextStyle::titleSmall, this);
    m_title->setObjectName(u"overviewStripTitle"_s);
    column->addWidget(m_title);
    m_grid = new QWidget(this);
    new BalancedRowsLayout(m_grid);
    column->addWidget(m_grid);
    setTiles(tiles);
}

void OverviewStrip::setTiles(const QList<StatTile::Fields>& tiles)
{
    // Deleted at once, not later: tiles() and the size hints look at the grid's children, and old
    // tiles still waiting for deletion would be counted. Pointers obtained from tiles() earlier
    // are invalid after this.
    qDeleteAll(this->tiles());
    for (const StatTile::Fields& fields : tiles)
        m_grid->layout()->addWidget(new StatTile(fields, m_grid));
    // Without tiles the strip takes no room at all.
    const bool empty = tiles.isEmpty();
    m_title->setVisible(!empty);
    m_grid->setVisible(!empty);
    layout()->setContentsMargins(0, 0, 0, empty ? 0 : 16);
    // The limit has to be lifted again when tiles return, or the strip would stay at height 0.
    setMaximumHeight(empty ? 0 : QWIDGETSIZE_MAX);
    updateGeometry();
}

QList<StatTile*> OverviewStrip::tiles() const
{
    return m_grid->findChildren<StatTile*>(Qt::FindDirectChildrenOnly);
}

QList<int> OverviewStrip::rows() const
{
    // The cast holds because the constructor gives the grid this layout and nothing here replaces
    // it. The result follows the grid's present width, so it can change with a resize.
    return static_cast<BalancedRowsLayout*>(m_grid->layout())->rows(m_grid->width());
}

QSize OverviewStrip::sizeHint() const
{
    // Agrees with the zero maximum height set for an empty strip, and also asks for no width.
    return tiles().isEmpty() ? QSize(0, 0) : QWidget::sizeHint();
}

QSize OverviewStrip::minimumSizeHint() const
{
    return tiles().isEmpty() ? QSize(0, 0) : QWidget::minimumSizeHint();
}

} // namespace quillora::widgets
