#pragma once

#include <QColor>
#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace quillora::widgets {

class IconView;
class OneLineLabel;

// One figure of an overview strip: an optional icon and the label on one line, the value large and bold
// under it, shrunk to fit; a figure that calls for attention has the value and the icon in the error colour of the
// theme shown, light or dark.
class StatTile : public QFrame {
    Q_OBJECT
public:
    struct Fields {
        QString label;
        QString value; // already formatted
        QString icon; // empty: none
        bool alert = false;
    };

    explicit StatTile(Fields fields, QWidget* parent = nullptr);

    QString label() const;
    QString value() const;
    void setValue(const QString& value);

private:
    OneLineLabel* m_label;
    OneLineLabel* m_value;
};

// The sizes of the rows that n tiles fill in a width: as many rows as the widest row allows (a tile needs
// 132 plus an 8 gap, at least one a row), and the tiles spread as evenly as possible over them.
QList<int> balanceRows(int tileCount, int width);

// A titled group of tiles in balanced rows; shows nothing at all without tiles.
class OverviewStrip : public QWidget {
    Q_OBJECT
public:
    OverviewStrip(const QString& title, const QList<StatTile::Fields>& tiles, QWidget* parent = nullptr);

    void setTiles(const QList<StatTile::Fields>& tiles);
    QList<StatTile*> tiles() const;
    // The tiles per row as laid out now.
    QList<int> rows() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QLabel* m_title;
    QWidget* m_grid;
};

} // namespace quillora::widgets
