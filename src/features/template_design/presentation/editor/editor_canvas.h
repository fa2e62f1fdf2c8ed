#pragma once

#include "quillora_domain/report_template/report_block.h"

#include <QWidget>

#include <optional>

class QMimeData;

namespace quillora::template_design {

class TemplateEditorPage;

// What the editor drags: a new block from the palette (its JSON form) or a block of the page by its index.
inline constexpr char newBlockMime[] = "application/x-quillora-template-block";
inline constexpr char blockIndexMime[] = "application/x-quillora-block-index";

QMimeData* newBlockData(const domain::templates::BlockPtr& block);
domain::templates::BlockPtr droppedBlock(const QMimeData* data);
std::optional<int> droppedIndex(const QMimeData* data);

// A block of the editor's canvas: its outline, its tag and, while selected, its tool strip (move handle, up,
// down, duplicate, remove). A press selects it; the pointer over it makes it the hovered block.
class BlockFrame final : public QWidget {
    Q_OBJECT
public:
    BlockFrame(TemplateEditorPage& page, int index, QWidget* view, bool selected, bool first, bool last);
    ~BlockFrame() override;

    void setHovered(bool hovered);
    [[nodiscard]] int index() const { return m_index; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeTag();

    TemplateEditorPage& m_page;
    int m_index;
    QWidget* m_view;
    QWidget* m_tag = nullptr;
    QWidget* m_toolbar = nullptr;
    QWidget* m_handle = nullptr;
    bool m_selected;
    bool m_hovered = false;
};

// The strip in a gap between blocks: thin while nothing is dragged, wider while a drag runs, and open with a
// "+" while something it takes hovers over it. It takes a new block or a block being moved.
class DropZone final : public QWidget {
    Q_OBJECT
public:
    DropZone(TemplateEditorPage& page, int gap);
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool isOpen() const { return m_open; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TemplateEditorPage& m_page;
    int m_gap;
    bool m_open = false;
};

// A cell of a grid row on the canvas: it takes a new block of any kind but a row (never a block being moved)
// and shows a box with "Drop an element here" while empty or while something it takes hovers over it.
class CellDrop final : public QWidget {
    Q_OBJECT
public:
    CellDrop(TemplateEditorPage& page, int row, int cell, QWidget* view);
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] double zoom() const;

    TemplateEditorPage& m_page;
    int m_row;
    int m_cell;
    QWidget* m_view;
    bool m_hover = false;
};

} // namespace quillora::template_design
