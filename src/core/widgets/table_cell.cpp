#include "core/widgets/table_cell.h"

#include "core/theme/quillora_theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

using namespace Qt::StringLiterals;
using quillora::theme::ColorRole;

namespace quillora::widgets {
namespace {

constexpr int textLines = 2;
constexpr int avatarSize = 32;
constexpr int avatarGap = 10;
constexpr int badgePaddingH = 8;
constexpr int badgePaddingV = 2;

QFont badgeFont()
{
    QFont font(theme::interfaceFamily);
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    return font;
}

QColor badgeInk(ColorRole role)
{
    // On the light theme the text goes a shade deeper than its role, so that it reads on the tint over any row.
    const QColor colour = theme::themeColor(role);
    return theme::currentTheme().isDark() ? colour : colour.darker(125);
}

} // namespace

TableCell TableCell::plain(QString text, bool numeric)
{
    TableCell cell;
    cell.text = std::move(text);
    cell.numeric = numeric;
    return cell;
}

TableCell TableCell::line(QString text)
{
    TableCell cell;
    cell.kind = Kind::line;
    cell.text = std::move(text);
    return cell;
}

TableCell TableCell::badge(QString text, theme::ColorRole role, QString tip)
{
    TableCell cell;
    cell.kind = Kind::badge;
    cell.text = std::move(text);
    cell.role = role;
    cell.tip = std::move(tip);
    return cell;
}

TableCell TableCell::avatar(QString initials, QString name)
{
    TableCell cell;
    cell.kind = Kind::avatar;
    cell.initials = std::move(initials);
    cell.text = std::move(name);
    return cell;
}

QStringList cellTextLines(const QString& text, const QFont& font, int width, int most, bool* cut)
{
    const QFontMetrics metrics(font);
    bool dummy = false;
    if (!cut)
        cut = &dummy;
    *cut = false;
    if (text.isEmpty() || width <= 0)
        return {text};
    if (metrics.horizontalAdvance(text) <= width)
        return {text};
    if (most == 1) {
        *cut = true;
        return {metrics.elidedText(text, Qt::ElideRight, width)};
    }
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList result;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (result.size() == most - 1) {
            const QString rest = text.mid(line.textStart());
            const QString shown = metrics.elidedText(rest, Qt::ElideRight, width);
            *cut = shown != rest;
            result.append(shown);
            break;
        }
        result.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return result.isEmpty() ? QStringList {text} : result;
}

CellLayout layoutCell(const TableCell& cell, const QRect& box)
{
    CellLayout layout;
    layout.font = cell.kind == TableCell::Kind::badge ? badgeFont() : theme::textFont(theme::TextStyle::bodyMedium);
    layout.ink = theme::themeColor(ColorRole::onSurface);
    layout.alignment = cell.numeric ? Qt::AlignRight : Qt::AlignLeft;
    const QFontMetrics metrics(layout.font);
    const int lineHeight = metrics.height();
    switch (cell.kind) {
    case TableCell::Kind::text:
    case TableCell::Kind::line: {
        layout.lines = cellTextLines(
            cell.text, layout.font, box.width(), cell.kind == TableCell::Kind::text ? textLines : 1, &layout.cut);
        const int height = int(layout.lines.size()) * lineHeight;
        layout.textBox = QRect(box.left(), box.top() + (box.height() - height) / 2, box.width(), height);
        break;
    }
    case TableCell::Kind::badge: {
        const int room = qMax(0, box.width() - 2 * badgePaddingH);
        layout.lines = cellTextLines(cell.text, layout.font, room, 1, &layout.cut);
        const int width = qMin(room, metrics.horizontalAdvance(layout.lines.first()));
        const int height = lineHeight + 2 * badgePaddingV;
        layout.pill = QRect(box.left(), box.top() + (box.height() - height) / 2, width + 2 * badgePaddingH, height);
        layout.textBox = layout.pill.adjusted(badgePaddingH, badgePaddingV, -badgePaddingH, -badgePaddingV);
        layout.ink = badgeInk(cell.role);
        layout.fill = theme::themeColor(cell.role);
        layout.fill.setAlphaF(0.10f);
        break;
    }
    case TableCell::Kind::avatar: {
        layout.circle = QRect(box.left(), box.top() + (box.height() - avatarSize) / 2, avatarSize, avatarSize);
        const int left = box.left() + avatarSize + avatarGap;
        layout.lines = cellTextLines(cell.text, layout.font, qMax(0, box.right() + 1 - left), 1, &layout.cut);
        layout.textBox
            = QRect(left, box.top() + (box.height() - lineHeight) / 2, qMax(0, box.right() + 1 - left), lineHeight);
        break;
    }
    }
    return layout;
}

int cellHeight(const TableCell& cell, int width)
{
    const CellLayout layout = layoutCell(cell, QRect(0, 0, width, 0));
    const int text = layout.pill.isEmpty() ? layout.textBox.height() : layout.pill.height();
    return qMax(text, layout.circle.height());
}

void paintCell(QPainter& painter, const TableCell& cell, const CellLayout& layout)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!layout.pill.isEmpty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(layout.fill);
        painter.drawRoundedRect(QRectF(layout.pill), 8, 8);
    }
    if (!layout.circle.isEmpty()) {
        const QRectF circle(layout.circle);
        QColor fill = theme::themeColor(cell.pictured ? ColorRole::surfaceContainerHighest : ColorRole::primary);
        if (!cell.pictured)
            fill.setAlphaF(0.12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(circle);
        QFont initials = layout.font;
        initials.setPixelSize(12);
        initials.setWeight(QFont::DemiBold);
        painter.setFont(initials);
        painter.setPen(theme::themeColor(cell.pictured ? ColorRole::onSurfaceVariant : ColorRole::primary));
        painter.drawText(circle, Qt::AlignCenter, cell.initials);
        if (!cell.picture.isNull()) {
            QPainterPath clip;
            clip.addEllipse(circle);
            painter.setClipPath(clip);
            // Cover the circle: scaled to the larger ratio and centred.
            const QSizeF scaled = QSizeF(cell.picture.size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
            painter.drawImage(QRectF(circle.center().x() - scaled.width() / 2,
                                  circle.center().y() - scaled.height() / 2, scaled.width(), scaled.height()),
                cell.picture);
            painter.setClipping(false);
        }
    }
    painter.setFont(layout.font);
    painter.setPen(layout.ink);
    const int lineHeight = QFontMetrics(layout.font).height();
    int y = layout.textBox.top();
    for (const QString& line : layout.lines) {
        painter.drawText(QRect(layout.textBox.left(), y, layout.textBox.width(), lineHeight),
            layout.alignment | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += lineHeight;
    }
    painter.restore();
}

} // namespace quillora::widgets
