#pragma once

#include "core/widgets/paginated_table_view.h"

#include <QPointer>
#include <QWidget>

namespace quillora::widgets {

// The card layout of the paginated table: a card for each row shown, one under the other, painted by the view
// itself: the row's title (its primary column's cell, else its first) and under it each other column shown on
// narrow windows, its header small and muted above its cell. A column with a cell widget has its widget placed
// in the card. A tap on a card answers for its row.
class TableCardsView : public QWidget {
    Q_OBJECT
public:
    explicit TableCardsView(QWidget* parent = nullptr);
    ~TableCardsView() override;

    // New columns, shown with the next rows.
    void setColumns(const QList<TableViewColumn>& columns);
    // The rows shown, by index in the table's rows; `onTap` (may be empty) answers a tap on a card.
    void setRows(const QList<int>& rows, std::function<void(int row)> onTap);
    QList<int> rows() const { return m_rows; }
    // The painted cells worked out again (what they show changed, the rows did not).
    void updateCells();

    // What a card shows, as it is drawn: its frame, and each text it paints (`painted`, in the view's
    // coordinates) or the widget placed in it.
    struct ShownPart {
        int column = 0;
        bool header = false; // the column's header above its cell
        QString text;
        QStringList chips;
        QString tip;
        QRect box; // the room the part has
        std::optional<CellLayout> painted;
        QWidget* widget = nullptr;
    };
    struct ShownCard {
        int row = 0; // among the rows shown
        QRect rect;
        QList<ShownPart> parts;
    };
    QList<ShownCard> shownCards() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Part {
        int column = 0;
        bool header = false;
        TableCell cell;
        QPointer<QWidget> widget;
    };
    struct Placed {
        int card = 0;
        int part = 0;
        QRect box;
    };
    void makeParts();
    // Where the cards and their parts go at a width; the total height in `height`.
    QList<QRect> place(int width, QList<Placed>* parts, int* height) const;
    int partHeight(const Part& part, int width) const;
    void relayout();
    int cardAt(const QPoint& point) const;

    QList<TableViewColumn> m_columns;
    QList<int> m_rows;
    std::function<void(int row)> m_onTap;
    QList<QList<Part>> m_parts; // per card
    QList<QRect> m_cardRects;
    QList<Placed> m_placed;
};

} // namespace quillora::widgets
