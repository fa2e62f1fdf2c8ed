#include "features/home/presentation/section_grid.h"

#include "core/theme/icon.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/app_sheet.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

using namespace Qt::StringLiterals;

namespace quillora::home {

namespace {
constexpr int kTileHeight = 92;
constexpr int kMaxTileWidth = 116;
constexpr int kGap = 8;
} // namespace

SectionGridTile::SectionGridTile(NavItem item, bool selected, bool quiet, QWidget* parent)
    : QAbstractButton(parent)
    , m_item(std::move(item))
    , m_selected(selected)
    , m_quiet(quiet)
{
    setText(m_item.label);
    setAccessibleName(m_item.label);
    setCursor(Qt::PointingHandCursor);
}

void SectionGridTile::paintEvent(QPaintEvent*)
{
    using theme::ColorRole;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::themeColor(m_selected ? ColorRole::primaryContainer : ColorRole::surfaceContainerHighest));
    painter.drawRoundedRect(QRectF(rect()), 16, 16);
    const QColor iconColor = theme::themeColor(m_selected ? ColorRole::onPrimaryContainer
            : m_quiet                                     ? ColorRole::onSurfaceVariant
                                                          : ColorRole::primary);
    const QRectF iconRect((width() - 24) / 2.0, 14, 24, 24);
    theme::Icon::paint(painter, iconRect, m_selected ? m_item.selectedIcon : m_item.icon, iconColor);
    QFont font = theme::textFont(theme::TextStyle::labelMedium);
    font.setWeight(m_selected ? QFont::Bold : QFont::Medium);
    painter.setFont(font);
    painter.setPen(theme::themeColor(m_selected ? ColorRole::onPrimaryContainer : ColorRole::onSurface));
    const QRectF textRect(8, iconRect.bottom() + 4, width() - 16, height() - iconRect.bottom() - 12);
    // Two lines at most, the second cut with an ellipsis.
    const QFontMetrics metrics(font);
    QString shown = m_item.label;
    if (metrics.boundingRect(textRect.toRect(), Qt::AlignHCenter | Qt::TextWordWrap, shown).height()
        > metrics.lineSpacing() * 2)
        shown = metrics.elidedText(shown, Qt::ElideRight, int(textRect.width() * 2 - metrics.averageCharWidth() * 2));
    painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, shown);
}

SectionGrid::SectionGrid(QList<NavItem> items, int selected, QList<int> quiet, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"section_grid"_s);
    for (int position = 0; position < items.size(); ++position) {
        auto* tile = new SectionGridTile(items.at(position), position == selected, quiet.contains(position), this);
        connect(tile, &SectionGridTile::clicked, this, [this, position] {
            Q_EMIT chosen(position);
            if (widgets::AppSheet* sheet = widgets::AppSheet::of(this))
                sheet->finish(position);
        });
        m_tiles.append(tile);
    }
    setMinimumWidth(kMaxTileWidth * 2 + kGap);
    place();
}

void SectionGrid::resizeEvent(QResizeEvent*)
{
    place();
}

void SectionGrid::place()
{
    const int available = std::max(width(), kMaxTileWidth);
    const int columns = std::max(1, (available + kGap) / (kMaxTileWidth + kGap));
    const int tileWidth = std::min(kMaxTileWidth, (available - (columns - 1) * kGap) / columns);
    for (int i = 0; i < m_tiles.size(); ++i) {
        const int column = i % columns;
        const int row = i / columns;
        m_tiles.at(i)->setGeometry(column * (tileWidth + kGap), row * (kTileHeight + kGap), tileWidth, kTileHeight);
    }
    const int rows = (int(m_tiles.size()) + columns - 1) / columns;
    setMinimumHeight(rows * kTileHeight + std::max(0, rows - 1) * kGap + 16);
}

} // namespace quillora::home
