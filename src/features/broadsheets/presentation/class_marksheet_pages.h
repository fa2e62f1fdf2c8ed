#pragma once

#include "features/broadsheets/domain/sheet_heading.h"
#include "features/broadsheets/presentation/marksheet_layout.h"
#include "quillora_domain/broadsheets/broadsheet.h"

#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <optional>

namespace quillora::widgets {
class ZoomViewer;
}

namespace quillora::broadsheets {

// A selected cell of the mark sheet: the column on the page (0 = the number) and the pupil's row in the sheet.
struct MarksheetSelection {
    int col = 0;
    int row = 0;

    friend bool operator==(const MarksheetSelection&, const MarksheetSelection&) = default;
};

// One paper page of the class mark sheet: the heading, the table of its pupils (rows [firstRow, endRow)), the
// sheet's figures on the last page, the page number and the brand line. A tap on a pupil's cell reports it.
class ClassMarksheetPage : public QWidget {
    Q_OBJECT
public:
    struct Layout {
        double width = 0;
        double scale = 1; // below 1 on a phone: drawn at its natural width, scaled down
        int index = 0;
        int count = 0;
        int firstRow = 0;
        int endRow = 0;
    };

    ClassMarksheetPage(const Broadsheet* sheet, const SheetHeading* heading, Layout layout,
        std::function<void(MarksheetSelection)> onTap, QWidget* parent = nullptr);

    void setSelection(std::optional<MarksheetSelection> selection);
    void setLayout(Layout layout);
    [[nodiscard]] const Layout& pageLayout() const { return m_layout; }
    [[nodiscard]] bool hasSummary() const { return m_layout.index == m_layout.count - 1; }
    // Where a cell of a pupil of this page is, in the widget's coordinates; empty for a row of another page.
    [[nodiscard]] QRectF cellRect(int col, int row) const;
    [[nodiscard]] double tableWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    [[nodiscard]] double headingHeight() const;
    [[nodiscard]] double naturalHeight() const;
    void relayout();

    const Broadsheet* m_sheet;
    const SheetHeading* m_heading;
    Layout m_layout;
    std::function<void(MarksheetSelection)> m_onTap;
    std::optional<MarksheetSelection> m_selection;
    QList<MarksheetColumn> m_columns;
    QList<double> m_widths;
};

// The mark sheet as on-screen paper: pages of 20 pupils, at least as wide as the area (the 40-wide columns share the
// extra width), scrolling sideways with a visible scroll bar when wider; on a phone each page is scaled down to fit,
// in a viewer that pinches it larger and pans it.
// A tap on a cell highlights its row and, on every page, its column; a second tap on it clears the highlight.
class ClassMarksheetPages : public QScrollArea {
    Q_OBJECT
public:
    explicit ClassMarksheetPages(QWidget* parent = nullptr);

    // The sheet shown; the selection stays across a new sheet.
    void setSheet(Broadsheet sheet, SheetHeading heading);
    [[nodiscard]] const std::optional<MarksheetSelection>& selection() const { return m_selection; }
    [[nodiscard]] QList<ClassMarksheetPage*> pages() const { return m_pages; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void tap(MarksheetSelection cell);
    void arrange();
    // The pages in the list: each in a zoom viewer on a phone, as they are otherwise.
    void placePages();

    Broadsheet m_sheet;
    SheetHeading m_heading;
    QWidget* m_list = nullptr;
    QList<ClassMarksheetPage*> m_pages;
    QList<widgets::ZoomViewer*> m_viewers;
    std::optional<MarksheetSelection> m_selection;
    bool m_phone = false;
    double m_fitScale = 1; // a phone's pages at their fitted width
};

} // namespace quillora::broadsheets
