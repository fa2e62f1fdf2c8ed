#pragma once

#include "quillora_domain/report_template/report_block.h"
#include "quillora_domain/report_template/report_template.h"
#include "quillora_domain/reportcards/report_card_document.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillora::l10n {
class AppLocalizations;
}

namespace quillora::reportcards {

namespace tpl = domain::templates;

// What a canvas page shows, and what the template editor hooks into it. The read-only pages (the card
// preview, the class card viewer, the sign-in brand panel) fill in the template and the document only.
struct CanvasSetup {
    tpl::ReportTemplate layout;
    ReportCardDocument document;
    // The editor's selected block: only that block's view takes column and block edits.
    std::optional<int> selected;
    // Editing: a missing badge or photo shows a placeholder (the faint shield watermark, the crest, the person)
    // where the read-only pages leave the space empty.
    bool editing = false;
    // Wraps the view of block `index` (for a selection frame, a click target, a drag handle). The result takes
    // over `view` (reparent it); none shows the view as it is.
    std::function<QWidget*(int index, QWidget* view)> decorate;
    // The widget put in gap `gap` between blocks: gap i lies above block i, the last gap under the last block.
    // None, or a null result, leaves the gap empty. Drop zones are as high as their own size hint asks, in
    // screen pixels; everything else on the page scales.
    std::function<QWidget*(int gap)> dropZone;
    // With it, a grid row shows its cells side by side, each the widget this gives for cell `cell` of the row at
    // `row` with the cell block's view (none for an empty cell; the result takes it over). A cell is at least
    // 48 units high; the page sets the property "canvasZoom" (pixels per unit) on each cell widget.
    std::function<QWidget*(int row, int cell, QWidget* view)> cellDrop;
    // The selected results table's new column order, after a header cell was dragged onto another.
    std::function<void(int index, std::vector<tpl::ResultColumn> columns)> onColumnsChanged;
    // The selected block changed on the page (the photo of the student details moved to the other side).
    std::function<void(int index, tpl::BlockPtr block)> onBlockChanged;
};

namespace canvas {
class BlockView;
}

// One report card laid out by one template as an on-screen A4 page, in page units (one unit is one PDF
// point): 595 units wide, at least 842 high, growing with its content (it never paginates). The host scales
// it uniformly by giving it a width (the editor its zoom times 595, the viewers the width they have); the page
// keeps its proportions through `heightForWidth`. The blocks are drawn by the printed card's renderer in its
// on-screen form, so paper and screen differ only where the renderer says.
class CanvasPage : public QWidget {
    Q_OBJECT
public:
    // Texts are in the language of `catalogue` (the screen's); the page keeps its own catalogue of that language.
    CanvasPage(CanvasSetup setup, const l10n::AppLocalizations& catalogue, QWidget* parent = nullptr);
    ~CanvasPage() override;

    // Replaces what the page shows and builds its views anew.
    void setSetup(CanvasSetup setup);
    // Texts in another language; the page is built anew.
    void setCatalogue(const l10n::AppLocalizations& catalogue);
    [[nodiscard]] const CanvasSetup& setup() const { return m_setup; }

    static constexpr double pageWidth = 595;
    static constexpr double pageHeight = 842;
    // Screen pixels per page unit at the page's current width.
    [[nodiscard]] double zoom() const;
    // The page's height in page units when it is drawn `width` pixels wide.
    [[nodiscard]] double unitsHighAt(int width) const;
    // The page drawn `width` pixels wide, with `ratio` device pixels per pixel, off-screen.
    [[nodiscard]] QImage picture(int width, double ratio = 1);

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    // A drop zone that changes its height (a drag starts, passes over it or ends) asks for a new layout.
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Border;
    void rebuild();
    void layOut();
    // The paper, its pattern and the watermark, the painter in page units.
    void paintPaper(QPainter& painter) const;

    CanvasSetup m_setup;
    std::shared_ptr<const l10n::AppLocalizations> m_catalogue;
    QList<QWidget*> m_items; // drop zones, decorated block views and the footer, top to bottom
    QList<canvas::BlockView*> m_views; // the block views and the footer's, inside their decorations
    Border* m_border = nullptr;
};

} // namespace quillora::reportcards
