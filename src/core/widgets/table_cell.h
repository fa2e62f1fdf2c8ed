#pragma once

#include "core/theme/color_scheme.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

class QPainter;

namespace quillora::widgets {

// What a cell of the table layout shows, painted by the table itself rather than by a widget of its own: a
// text in at most two lines, a text on one line, a small pill naming a state, or a round avatar before a name.
struct TableCell {
    enum class Kind { text, line, badge, avatar };

    Kind kind = Kind::text;
    QString text;
    bool numeric = false; // drawn against the right
    QString tip; // the tooltip; empty: the text where it is cut
    theme::ColorRole role = theme::ColorRole::onSurfaceVariant; // a badge's colour
    QString initials; // an avatar's, drawn while it has no picture
    QImage picture; // an avatar's picture, when it has one
    bool pictured = false; // the avatar has a picture (loaded or loading): drawn on a neutral ground

    static TableCell plain(QString text, bool numeric = false);
    static TableCell line(QString text);
    static TableCell badge(QString text, theme::ColorRole role, QString tip = {});
    static TableCell avatar(QString initials, QString name);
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
};

// The padding of a cell in the table layout, and the least height of a row.
constexpr int cellPaddingH = 12;
constexpr int cellPaddingV = 10;
constexpr int rowMinHeight = 48;

// A text in at most `most` lines of `width`, the last one cut with an ellipsis; `cut` tells whether it was.
QStringList cellTextLines(const QString& text, const QFont& font, int width, int most, bool* cut = nullptr);

CellLayout layoutCell(const TableCell& cell, const QRect& box);
// The height the cell's content needs at the width of its box.
int cellHeight(const TableCell& cell, int width);
void paintCell(QPainter& painter, const TableCell& cell, const CellLayout& layout);

} // namespace quillora::widgets
