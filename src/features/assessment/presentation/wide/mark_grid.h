#pragma once

#include "features/assessment/domain/mark_sheet_figures.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QTableView;

namespace quillora::assessment {

class MarkCellDelegate;
class MarkGridModel;
class MarkSheetState;

// The wide grid: the header row ("Student", one cell per column with its menu, "Avg /20") stays on top, the
// class-average row at the bottom, and the pupil rows between them scroll and are drawn only as they come into
// view (a table model with a cell delegate, so a large class types and scrolls without delay). The grid is
// 220 + n × W + 96 wide for n columns of width W.
class MarkGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int nameWidth = 220;
    static constexpr int averageWidth = 96;
    static constexpr int rowHeight = 44;

    // W for a window width: (width − 966) ÷ n within 130 to 200; 130 without a column.
    static int columnWidth(int windowWidth, int columns);

    MarkGrid(MarkSheetState& sheet, QWidget* parent = nullptr);
    ~MarkGrid() override;

    // Follows the sheet: rebuilds the header and footer when the columns change, else updates them in place.
    void refresh(const QList<int>& visible, const SheetFigures& figures);
    void setWindowWidth(int width);
    int shownColumnWidth() const { return m_columnWidth; }

    QTableView* table() const { return m_table; }
    MarkGridModel* model() const { return m_model; }
    // Puts the focus in the cell of `key` (opening its field when it may be typed in).
    void focusCell(const QString& key);

Q_SIGNALS:
    // A column menu entry: "rule", "rename", "max", "fill", "clear" or "delete".
    void columnAction(const QString& columnId, const QString& action);
    void remarkRequested(const QString& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The cell after (or before) `from` that takes typing, row after row; invalid past the end.
    QModelIndex nextWritable(const QModelIndex& from, bool forward) const;
    void moveAcross(const QModelIndex& from, bool forward);
    void rebuildEdges();
    void refreshEdges(const SheetFigures& figures);
    void applyWidths();
    void openMenu(const QString& columnId, QWidget* anchor);

    MarkSheetState& m_sheet;
    MarkGridModel* m_model;
    MarkCellDelegate* m_delegate;
    QTableView* m_table;
    QWidget* m_header;
    QHBoxLayout* m_headerRow;
    QWidget* m_footer;
    QHBoxLayout* m_footerRow;
    QList<QWidget*> m_headerCells;
    QList<QLabel*> m_footerCells;
    QStringList m_edgeShape; // what the header cells show now
    int m_windowWidth = 0;
    int m_columnWidth = 130;
};

} // namespace quillora::assessment
