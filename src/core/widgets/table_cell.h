#pragma once

#include "core/theme/color_scheme.h"
#include "core/theme/typography.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

class QPainter;
class QWidget;

namespace quillora::widgets {

// What a cell of the table layout shows, painted by the table itself rather than by a widget of its own: a
// text in at most two lines, a text on one line, a small pill naming a state, a round avatar before a name, a text
// followed by chips (or chips alone, wrapped), or a check box.
struct TableCell {
    enum class Kind { text, line, badge, avatar, chips, check };

    Kind kind = Kind::text;
    QString text;
    bool numeric = false; // drawn against the right
    QString tip; // the tooltip; empty: the text where it is cut
    theme::ColorRole role = theme::ColorRole::onSurfaceVariant; // a badge's colour
    // The text's style and colour (none: the style's own, else on-surface); a badge takes its own small bold face
    // unless it is given a ground.
    theme::TextStyle style = theme::TextStyle::bodyMedium;
    std::optional<theme::ColorRole> ink;
    bool bold = false;
    bool shrink = false; // a text on one line drawn smaller until it fits rather than cut
    // An opaque ground for a badge (its role's light tint otherwise) or an avatar (the primary tint otherwise).
    std::optional<theme::ColorRole> ground;
    QString initials; // an avatar's, drawn while it has no picture
    QImage picture; // an avatar's picture, when it has one
    bool pictured = false; // the avatar has a picture (loaded or loading): drawn on a neutral ground
    int avatarSize = 32;
    int avatarGap = 10; // between the avatar and the name
    QStringList chips; // drawn as the kit's chips, after the text on its line or wrapped on lines of their own
    bool checked = false; // a check box's state

    static TableCell plain(QString text, bool numeric = false);
    static TableCell line(QString text);
    // A text on one line in a style of its own: bold or not, in a colour role (none: the style's).
    static TableCell styled(QString text, theme::TextStyle style, std::optional<theme::ColorRole> ink,
        bool bold = false, bool numeric = false);
    static TableCell badge(QString text, theme::ColorRole role, QString tip = {});
    // A badge on an opaque ground, its text in the label style.
    static TableCell tonalBadge(QString text, theme::ColorRole ground, theme::ColorRole ink);
    static TableCell avatar(QString initials, QString name);
    // An avatar on a tonal ground of the given size: the initials in `ink` on `ground`.
    static TableCell tonalAvatar(
        QString initials, QString name, int size, theme::ColorRole ground, theme::ColorRole ink);
    static TableCell withChips(QString text, QStringList chips);
    // A check box; `name` is what it reads as.
    static TableCell check(bool checked, QString name);
};

// A chip of a painted cell: its rounded ground and its text.
struct CellChip {
    QString text; // as drawn, cut with an ellipsis where it did not fit
    QRect pill;
    QRect textBox;
    bool cut = false;
};

// How a cell is drawn inside its box (the cell less its padding): the lines of text where they go, in which font
// and colour, and the pill or circle behind or before them.
struct CellLayout {
    QStringList lines;
    QRect textBox; // where the lines are drawn, one font height each
    QFont font;
    QColor ink;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool cut = false; // the text did not fit: the last line ends in an ellipsis
    QRect pill; // a badge's ground; empty otherwise
    QColor fill;
    QRect circle; // an avatar's; empty otherwise
    QList<CellChip> chips;
    QFont chipFont;
    QRect check; // a check box's indicator; empty otherwise
};

// The padding of a cell in the table layout, and the least height of a row.
constexpr int cellPaddingH = 12;
constexpr int cellPaddingV = 10;
constexpr int rowMinHeight = 48;

// A text in at most `most` lines of `width`, the last one cut with an ellipsis; `cut` tells whether it was.
QStringList cellTextLines(const QString& text, const QFont& font, int width, int most, bool* cut = nullptr);

CellLayout layoutCell(const TableCell& cell, const QRect& box);
// The font of a painted cell's chips, as the kit's chips have it.
QFont chipFont();
// The height the cell's content needs at the width of its box.
int cellHeight(const TableCell& cell, int width);
// `widget` (may be none) is the one painted on, whose style draws a check box.
void paintCell(QPainter& painter, const TableCell& cell, const CellLayout& layout, const QWidget* widget = nullptr);

} // namespace quillora::widgets
