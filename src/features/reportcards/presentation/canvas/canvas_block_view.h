#pragma once

#include "core/print/pdf_block.h"
#include "quillora_domain/report_template/report_block.h"

#include <QWidget>

#include <functional>
#include <vector>

class QMimeData;

namespace quillora::reportcards::pdf {
class CardRender;
}

namespace quillora::reportcards::canvas {

namespace tpl = domain::templates;

// The view of one block of the canvas page (or of its footer): the block's drawing laid out at the page's
// content width in page units, and scaled to whatever width the view is given. Holds no state of its own;
// the page makes it anew whenever it is rebuilt.
class BlockView : public QWidget {
    Q_OBJECT
public:
    // `units` is the page's content width in page units.
    BlockView(print::Block drawing, double units, QWidget* parent = nullptr);

    [[nodiscard]] const print::Block& drawing() const { return m_drawing; }
    [[nodiscard]] double unitsWide() const { return m_units; }
    [[nodiscard]] double unitsHigh() const { return m_height; }
    // Screen pixels per page unit at the view's width.
    [[nodiscard]] double zoom() const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Screen paints over the drawing (drop feedback), in page units.
    virtual void paintOver(QPainter& painter) { (void)painter; }

private:
    print::Block m_drawing;
    double m_units;
    double m_height;
};

// The editor's selected results table: its header cells can be dragged onto one another to reorder the
// columns; `changed` receives the new column list.
class TableView final : public BlockView {
    Q_OBJECT
public:
    TableView(const pdf::CardRender& render, const tpl::BlockPtr& block, double units,
        std::function<void(std::vector<tpl::ResultColumn>)> changed, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintOver(QPainter& painter) override;

private:
    // The header cell under a point of the view, by index into the header cells.
    [[nodiscard]] qsizetype cellAt(QPointF point) const;
    [[nodiscard]] std::optional<tpl::ResultColumn> draggedColumn(const QMimeData* data) const;

    std::vector<tpl::ResultColumn> m_columns;
    QList<tpl::ResultColumn> m_cells; // the column of each header cell
    QList<double> m_edges; // the left edge of each header cell and the right edge of the last, in units
    double m_top = 0;
    double m_bottom = 0;
    QList<QString> m_labels;
    QColor m_accent;
    std::function<void(std::vector<tpl::ResultColumn>)> m_changed;
    QPoint m_pressed;
    qsizetype m_pressedCell = -1;
    qsizetype m_hover = -1;
};

// The editor's selected student details: the photo can be dragged to the other side; `changed` receives the
// block with its new placement.
class StudentView final : public BlockView {
    Q_OBJECT
public:
    StudentView(const pdf::CardRender& render, const tpl::BlockPtr& block, double units,
        std::function<void(tpl::BlockPtr)> changed, QWidget* parent = nullptr);

    // The photo's box, in page units.
    [[nodiscard]] QRectF photoBox() const { return m_photo; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintOver(QPainter& painter) override;

private:
    tpl::BlockPtr m_block;
    QRectF m_photo;
    QColor m_accent;
    std::function<void(tpl::BlockPtr)> m_changed;
    QPoint m_pressed;
    bool m_pressedPhoto = false;
    bool m_dragging = false;
    bool m_hover = false;
};

// The mime type a dragged results column travels as (its stored name), and the one of the dragged photo.
inline constexpr char columnMime[] = "application/x-quillora-result-column";
inline constexpr char photoMime[] = "application/x-quillora-student-photo";

} // namespace quillora::reportcards::canvas
