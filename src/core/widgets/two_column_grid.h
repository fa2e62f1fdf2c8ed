#pragma once

#include <QList>
#include <QWidget>

class QGridLayout;

namespace quillora::widgets {

// Items in rows, 16 apart: two side by side, each (width − 16) / 2 wide, once the grid is `twoColumnsFrom` pixels
// wide (when two columns are allowed at all), else one item a row.
class TwoColumnGrid : public QWidget {
    Q_OBJECT
public:
    explicit TwoColumnGrid(bool twoColumns, QWidget* parent = nullptr, int twoColumnsFrom = 520);

    // Replaces the items; the old ones are deleted once control returns to the event loop.
    void setItems(QList<QWidget*> items);
    const QList<QWidget*>& items() const { return m_items; }
    int columns() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    const bool m_twoColumns;
    const int m_twoColumnsFrom;
    QGridLayout* m_grid;
    QList<QWidget*> m_items;
    int m_columns = 0;
};

} // namespace quillora::widgets
