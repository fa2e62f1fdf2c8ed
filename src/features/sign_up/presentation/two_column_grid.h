#pragma once

#include <QList>
#include <QWidget>

class QGridLayout;

namespace quillora::sign_up {

// Items in rows, 16 apart: two side by side, each (width − 16) / 2 wide, once the grid is 520 pixels wide (when
// two columns are allowed at all), else one item a row.
class TwoColumnGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int twoColumnsFrom = 520;

    explicit TwoColumnGrid(bool twoColumns, QWidget* parent = nullptr);

    // Replaces the items; the old ones are deleted once control returns to the event loop.
    void setItems(QList<QWidget*> items);
    const QList<QWidget*>& items() const { return m_items; }
    int columns() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    const bool m_twoColumns;
    QGridLayout* m_grid;
    QList<QWidget*> m_items;
    int m_columns = 0;
};

} // namespace quillora::sign_up
