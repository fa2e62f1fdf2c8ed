/*
 * Turns the description of a table cell into geometry and then into painting, with no widget per
 * cell. The static makers fill a TableCell, layoutCell works out its fonts, colours, cut texts and
 * rectangles inside a box, and paintCell draws from that layout. cellHeight tells how much height
 * the content needs, with quick answers for the one-line kinds and a trial layout for the others.
 * It has to agree with layoutCell on fonts and paddings, or a cell is given a box its content does
 * not fit. Nothing is kept between calls, so a layout holds only for the cell, box and theme it
 * was made with.
 */
#include "core/widgets/table_cell.h"

#include "core/theme/quillora_theme.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using quillora::theme::ColorRole;

namespace quillora::widgets {
namespace {

constexpr int textLines = 2;
constexpr int badgePaddingH = 8;
constexpr int badgePaddingV = 2;
constexpr int tonalBadgePaddingH = 10;
// The kit's chip: a one-pixel edge, its label inset 10 pixels on the left, 12 on the right and 4 above and below;
// chips 4 pixels apart, 6 after a text.
constexpr int chipEdge = 1;
constexpr int chipLeft = 10;
constexpr int chipRight = 12;
constexpr int chipPaddingV = 4;
constexpr int chipSpacing = 4;
constexpr int chipAfterText = 6;
constexpr int checkSize = 18; // the style's check box indicator

QFont badgeFont()
{
    QFont font(theme::interfaceFamily);
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont styledFont(const TableCell& cell)
{
    QFont font = theme::textFont(cell.style);
    if (cell.bold)
        font.setWeight(QFont::Bold);
    return font;
}

QColor styledInk(const TableCell& cell)
{
    if (cell.ink)
        return theme::themeColor(*cell.ink);
    return theme::themeColor(theme::textStyleSpec(cell.style).color.value_or(ColorRole::onSurface));
}

// The font made smaller until the text fits the width, as a label that shrinks its text.
QFont shrunk(QFont font, const QString& text, int width)
{
    const double natural = QFontMetricsF(font).horizontalAdvance(text);
    // A text 200 wide in a width of 100 takes a 14 point font to 14 * 0.5 * 0.98 = 6.86 points.
    // The 2 percent to spare is there because text does not scale exactly with its font size. The
    // size stops at 1 point, and a width of 0 leaves the font alone.
    if (width > 0 && natural > width)
        font.setPointSizeF(qMax(1.0, font.pointSizeF() * width / natural * 0.98));
    return font;
}

// A chip label's width, rounded up as the kit's one-line label has it.
int labelWidth(const QString& text, const QFont& font)
{
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

// A chip as wide as its text, cut to `room` at most, with its top left corner at `at`.
CellChip placedChip(const QString& text, const QFont& font, QPoint at, int room)
{
    const QFontMetrics metrics(font);
    // 1 + 10 + 12 + 1 = 24 pixels, so a label 60.3 wide is rounded up to 61 and gives a pill of
    // 85.
    const int inset = chipEdge + chipLeft + chipRight + chipEdge;
    CellChip chip;
    // There is at least one line in the result, even for an empty text, and first() relies on
    // that.
    chip.text = cellTextLines(text, font, qMax(0, room - inset), 1, &chip.cut).first();
    const int width = qMin(qMax(0, room - inset), labelWidth(chip.text, font));
    const int height = metrics.height() + 2 * (chipPaddingV + chipEdge);
    chip.pill = QRect(at, QSize(width + inset, height));
    chip.textBox = chip.pill.adjusted(
        chipEdge + chipLeft, chipEdge + chipPaddingV, -(chipEdge + chipRight), -(chipEdge + chipPaddingV));
    return chip;
}

// The width placedChip gives to a chip that is not cut. The two must change together, since
// wrapping and the room beside a text are worked out from this before a chip is placed.
int chipWidth(const QString& text, const QFont& font)
{
    return labelWidth(text, font) + 2 * chipEdge + chipLeft + chipRight;
}

// Chips one after the other from the left of `box`, on as many lines as they need, the block centred in its height.
QList<CellChip> wrappedChips(const QStringList& texts, const QFont& font, const QRect& box)
{
    QList<CellChip> chips;
    int x = box.left();
    // The lines are stacked from 0 and moved into the box at the end, as the height of the block
    // is known only when the last chip is placed.
    int y = 0;
    int lineHeight = 0;
    for (const QString& text : texts) {
        const int width = qMin(chipWidth(text, font), box.width());
        // The first test keeps a chip that fills the whole width on its line instead of leaving an
        // empty line above it. In a box 100 wide, chips of 50, 40 and 30 start at 0 and 54, and
        // the third, due at 98, would end at 128 and wraps. The + 1 is needed because
        // QRect::right() is the last pixel inside.
        if (x > box.left() && x + width > box.right() + 1) {
            x = box.left();
            y += lineHeight + chipSpacing;
        }
        CellChip chip = placedChip(text, font, QPoint(x, y), box.width());
        lineHeight = chip.pill.height();
        x = chip.pill.right() + 1 + chipSpacing;
        chips.append(std::move(chip));
    }
    // The chips share one font and so one height, which makes the lower edge of the last one the
    // height of the block.
    const int height = chips.isEmpty() ? 0 : chips.last().pill.bottom() + 1;
    const int top = box.top() + (box.height() - height) / 2;
    for (CellChip& chip : chips) {
        chip.pill.translate(0, top);
        chip.textBox.translate(0, top);
    }
    return chips;
}

QColor badgeInk(ColorRole role)
{
    // On the light theme the text goes a shade deeper than its role, so that it reads on the tint over any row.
    const QColor colour = theme::themeColor(role);
    // darker(125) divides the colour's HSV value by 1.25: 200 becomes 160.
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

TableCell TableCell::styled(
    QString text, theme::TextStyle style, std::optional<theme::ColorRole> ink, bool bold, bool numeric)
{
    TableCell cell = line(std::move(text));
    cell.style = style;
    cell.ink = ink;
    cell.bold = bold;
    cell.numeric = numeric;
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

// Setting a ground is what makes layoutCell and cellHeight take the cell's style and the wider
// padding in place of the small badge font. The text is then coloured from `ink`, not from `role`.
TableCell TableCell::tonalBadge(QString text, theme::ColorRole ground, theme::ColorRole ink)
{
    TableCell cell = badge(std::move(text), ink);
    cell.ground = ground;
    cell.ink = ink;
    cell.style = theme::TextStyle::labelMedium;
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

// The colour of the initials goes into `role`, which paintCell reads for them when there is a
// ground. `ink` stays unset, so the name keeps the colour of its style.
TableCell TableCell::tonalAvatar(
    QString initials, QString name, int size, theme::ColorRole ground, theme::ColorRole ink)
{
    TableCell cell = avatar(std::move(initials), std::move(name));
    cell.avatarSize = size;
    cell.avatarGap = 8;
    cell.ground = ground;
    cell.role = ink;
    return cell;
}

TableCell TableCell::withChips(QString text, QStringList chips)
{
    TableCell cell;
    cell.kind = Kind::chips;
    cell.text = std::move(text);
    cell.chips = std::move(chips);
    return cell;
}

// The name goes into the tip and not the text, so nothing is written beside the box.
TableCell TableCell::check(bool checked, QString name)
{
    TableCell cell;
    cell.kind = Kind::check;
    cell.checked = checked;
    cell.tip = std::move(name);
    return cell;
}

QFont chipFont()
{
    // The chip's label takes the interface's body font (the chip's own style sheet font is not handed down).
    return theme::textFont(theme::TextStyle::bodyMedium);
}

// Gives back at least one entry. An empty text, or a width of 0 or less, comes back whole and not
// marked as cut. The wrapping is done only when the text is wider than one line and more than one
// is allowed.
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
        // The last line allowed takes all the text that is left, not just the part the layout
        // would break off, so that the ellipsis shows there is more. With `most` at 2, a text
        // needing three lines keeps its first as broken and gets the other two elided into the
        // second.
        if (result.size() == most - 1) {
            const QString rest = text.mid(line.textStart());
            const QString shown = metrics.elidedText(rest, Qt::ElideRight, width);
            *cut = shown != rest;
            result.append(shown);
            break;
        }
        // A broken line still holds the space it was broken at, which would push a right-aligned
        // text off the edge.
        result.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return result.isEmpty() ? QStringList {text} : result;
}

// The content is centred in the height of the box, whatever that height is: a box lower than the
// content gives a top above the box, but the sizes stay right. cellHeight depends on this.
CellLayout layoutCell(const TableCell& cell, const QRect& box)
{
    CellLayout layout;
    const bool tonal = cell.ground.has_value();
    layout.font = cell.kind == TableCell::Kind::badge && !tonal ? badgeFont() : styledFont(cell);
    layout.ink = styledInk(cell);
    layout.alignment = cell.numeric ? Qt::AlignRight : Qt::AlignLeft;
    const QFontMetrics metrics(layout.font);
    // Measured before any shrinking, so a shrunk line keeps the height cellHeight answers for it.
    const int lineHeight = metrics.height();
    switch (cell.kind) {
    case TableCell::Kind::text:
    case TableCell::Kind::line: {
        if (cell.shrink && cell.kind == TableCell::Kind::line)
            layout.font = shrunk(layout.font, cell.text, box.width());
        layout.lines = cellTextLines(
            cell.text, layout.font, box.width(), cell.kind == TableCell::Kind::text ? textLines : 1, &layout.cut);
        const int height = int(layout.lines.size()) * lineHeight;
        layout.textBox = QRect(box.left(), box.top() + (box.height() - height) / 2, box.width(), height);
        break;
    }
    case TableCell::Kind::badge: {
        const int padding = tonal ? tonalBadgePaddingH : badgePaddingH;
        // The padding comes off before the text is cut and is added back to the pill: a tonal
        // badge in a box 100 wide has 100 - 20 = 80 for its text. A shorter text makes a narrower
        // pill.
        const int room = qMax(0, box.width() - 2 * padding);
        layout.lines = cellTextLines(cell.text, layout.font, room, 1, &layout.cut);
        const int width = qMin(room, metrics.horizontalAdvance(layout.lines.first()));
        const int height = lineHeight + 2 * badgePaddingV;
        layout.pill = QRect(box.left(), box.top() + (box.height() - height) / 2, width + 2 * padding, height);
        layout.textBox = layout.pill.adjusted(padding, badgePaddingV, -padding, -badgePaddingV);
        if (tonal) {
            layout.fill = theme::themeColor(*cell.ground);
        } else {
            // Replaces the ink set above: without a ground, both the text and its 10 percent tint
            // come from the role.
            layout.ink = badgeInk(cell.role);
            layout.fill = theme::themeColor(cell.role);
            layout.fill.setAlphaF(0.10f);
        }
        break;
    }
    case TableCell::Kind::avatar: {
        const int size = cell.avatarSize;
        layout.circle = QRect(box.left(), box.top() + (box.height() - size) / 2, size, size);
        // With the default size 32 and gap 10, a box 200 wide leaves 158 for the name.
        const int left = box.left() + size + cell.avatarGap;
        layout.lines = cellTextLines(cell.text, layout.font, qMax(0, box.right() + 1 - left), 1, &layout.cut);
        layout.textBox
            = QRect(left, box.top() + (box.height() - lineHeight) / 2, qMax(0, box.right() + 1 - left), lineHeight);
        break;
    }
    case TableCell::Kind::chips: {
        layout.chipFont = chipFont();
        if (cell.text.isEmpty()) {
            layout.chips = wrappedChips(cell.chips, layout.chipFont, box);
            break;
        }
        // The text takes what the chips leave of the line, in at most two lines; the chips follow it.
        int chips = 0;
        // The first chip also counts the 6 pixels after the text, later ones the 4 between chips.
        // Chips of 60 and 50 take 66 + 54 = 120, so a box of 300 leaves 180 for the text; the
        // chips then start at 186 and 250 and end at the right edge. A short text still gets the
        // whole room, so the chips stand at the right and not close behind it.
        for (const QString& chip : cell.chips)
            chips += chipWidth(chip, layout.chipFont) + (chips ? chipSpacing : chipAfterText);
        const int room = qMax(0, box.width() - chips);
        layout.lines = cellTextLines(cell.text, layout.font, room, textLines, &layout.cut);
        const int height = int(layout.lines.size()) * lineHeight;
        layout.textBox = QRect(box.left(), box.top() + (box.height() - height) / 2, room, height);
        int x = box.left() + room + chipAfterText;
        for (const QString& text : cell.chips) {
            CellChip chip = placedChip(text, layout.chipFont, QPoint(x, 0), qMax(0, box.right() + 1 - x));
            // Placed at 0 first, as the height of the chip comes from placedChip. The text box
            // must be moved along with the pill.
            chip.pill.moveTop(box.top() + (box.height() - chip.pill.height()) / 2);
            chip.textBox.moveTop(chip.pill.top() + chipEdge + chipPaddingV);
            x = chip.pill.right() + 1 + chipSpacing;
            layout.chips.append(std::move(chip));
        }
        break;
    }
    case TableCell::Kind::check:
        layout.check = QRect(box.left() + (box.width() - checkSize) / 2, box.top() + (box.height() - checkSize) / 2,
            checkSize, checkSize);
        break;
    }
    return layout;
}

// Leaves out the cell's own padding, which the caller has to add.
int cellHeight(const TableCell& cell, int width)
{
    // The kinds drawn on one line are as high at every width: no need to lay out their text.
    switch (cell.kind) {
    case TableCell::Kind::line:
        return QFontMetrics(styledFont(cell)).height();
    case TableCell::Kind::badge: {
        const QFont font = cell.ground ? styledFont(cell) : badgeFont();
        return QFontMetrics(font).height() + 2 * badgePaddingV;
    }
    case TableCell::Kind::avatar:
        return qMax(QFontMetrics(styledFont(cell)).height(), cell.avatarSize);
    case TableCell::Kind::check:
        return checkSize;
    case TableCell::Kind::text: {
        const QFontMetrics metrics(styledFont(cell));
        // A text that fits on one line is the common case and skips the layout; the test is the
        // same one cellTextLines makes.
        if (cell.text.isEmpty() || width <= 0 || metrics.horizontalAdvance(cell.text) <= width)
            return metrics.height();
        break;
    }
    case TableCell::Kind::chips:
        break;
    }
    // Only chips and texts too wide for one line come this far. The box has no height, so the tops
    // are negative and only heights and differences can be used.
    const CellLayout layout = layoutCell(cell, QRect(0, 0, width, 0));
    const int text = layout.pill.isEmpty() ? layout.textBox.height() : layout.pill.height();
    int chips = 0;
    // Measured from the top of the first chip, which covers wrapped lines and cancels the negative
    // offset.
    for (const CellChip& chip : layout.chips)
        chips = qMax(chips, chip.pill.bottom() + 1 - layout.chips.first().pill.top());
    return std::max({text, layout.circle.height(), chips, layout.check.height()});
}

// Grounds are drawn before what lies on them, and the cell's own text comes last. Rectangles the
// layout left empty are skipped, so the kind needs no testing here. The painter's state is put
// back at the end.
void paintCell(QPainter& painter, const TableCell& cell, const CellLayout& layout, const QWidget* widget)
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
        // Three grounds: neutral for an avatar with a picture, loaded or not, opaque for one with
        // a ground, and otherwise the primary colour at 12 percent.
        QColor fill = theme::themeColor(
            cell.pictured ? ColorRole::surfaceContainerHighest : cell.ground.value_or(ColorRole::primary));
        if (!cell.pictured && !cell.ground)
            fill.setAlphaF(0.12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(circle);
        QFont initials = layout.font;
        // The kit's tonal avatars draw their initials in the body size, the pupils' in a smaller one.
        if (!cell.ground)
            initials.setPixelSize(12);
        initials.setWeight(QFont::DemiBold);
        painter.setFont(initials);
        painter.setPen(theme::themeColor(
            cell.pictured ? ColorRole::onSurfaceVariant : (cell.ground ? cell.role : ColorRole::primary)));
        // Drawn even when there is a picture, which then covers them; while it is still loading
        // they stay in view.
        painter.drawText(circle, Qt::AlignCenter, cell.initials);
        if (!cell.picture.isNull()) {
            QPainterPath clip;
            clip.addEllipse(circle);
            painter.setClipPath(clip);
            // Cover the circle: scaled to the larger ratio and centred.
            const QSizeF scaled = QSizeF(cell.picture.size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
            // A picture of 200 by 100 in a circle of 32 becomes 64 by 32, with 16 pixels clipped
            // off at either side.
            painter.drawImage(QRectF(circle.center().x() - scaled.width() / 2,
                                  circle.center().y() - scaled.height() / 2, scaled.width(), scaled.height()),
                cell.picture);
            // Without this the name, drawn further down beside the circle, would be clipped away.
            painter.setClipping(false);
        }
    }
    if (!layout.check.isEmpty()) {
        QStyleOptionButton option;
        option.rect = layout.check;
        option.state = QStyle::State_Enabled | (cell.checked ? QStyle::State_On : QStyle::State_Off);
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, widget);
    }
    if (!layout.chips.isEmpty()) {
        painter.setFont(layout.chipFont);
        const int radius = int(theme::currentTheme().metrics.chipRadius);
        for (const CellChip& chip : layout.chips) {
            painter.setPen(QPen(theme::themeColor(ColorRole::outlineVariant), chipEdge));
            painter.setBrush(theme::themeColor(ColorRole::surfaceContainerLow));
            // A pen one pixel wide is centred on the outline, so half a pixel inwards puts the
            // edge on whole pixels within the pill.
            painter.drawRoundedRect(QRectF(chip.pill).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
            painter.setPen(theme::themeColor(ColorRole::onSurface));
            painter.drawText(chip.textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, chip.text);
        }
    }
    painter.setFont(layout.font);
    painter.setPen(layout.ink);
    const int lineHeight = QFontMetrics(layout.font).height();
    int y = layout.textBox.top();
    // Chips alone and check boxes have no lines, and nothing is drawn for them here.
    for (const QString& line : layout.lines) {
        painter.drawText(QRect(layout.textBox.left(), y, layout.textBox.width(), lineHeight),
            layout.alignment | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += lineHeight;
    }
    painter.restore();
}

} // namespace quillora::widgets
