#pragma once

#include "core/widgets/table_cards_view.h"
#include "core/widgets/table_rows_view.h"

#include <QLabel>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <optional>

// What the tables under a widget show, as a reader sees them: the painted cells' texts and the texts of the
// widgets placed in cells, row by row; and the rows to click.
namespace quillora::testing {

// The texts of a cell widget: its labels' and its other texts' accessible names, in order.
inline QStringList cellWidgetTexts(const QWidget* holder)
{
    QStringList texts;
    for (const QWidget* child : holder->findChildren<QWidget*>()) {
        if (!child->isVisibleTo(holder))
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(child); label && !label->text().isEmpty())
            texts << label->text();
        else if (!child->accessibleName().isEmpty())
            texts << child->accessibleName();
    }
    return texts;
}

// The shown table views under `host`.
inline QList<widgets::TableRowsView*> shownTables(const QWidget* host)
{
    QList<widgets::TableRowsView*> views;
    for (widgets::TableRowsView* view : host->findChildren<widgets::TableRowsView*>()) {
        if (view->isVisible())
            views << view;
    }
    return views;
}

// The texts of every shown row of the shown tables under `host`, row after row, and of the shown cards of a
// table in its card layout.
inline QStringList tableTexts(const QWidget* host)
{
    QStringList texts;
    for (const widgets::TableCardsView* cards : host->findChildren<widgets::TableCardsView*>()) {
        if (!cards->isVisible())
            continue;
        for (const widgets::TableCardsView::ShownCard& card : cards->shownCards()) {
            for (const widgets::TableCardsView::ShownPart& part : card.parts) {
                if (part.painted)
                    texts << part.text << part.chips;
                else if (part.widget)
                    texts << cellWidgetTexts(part.widget);
            }
        }
    }
    for (const widgets::TableRowsView* view : shownTables(host)) {
        for (const widgets::TableRowsView::ShownCell& cell : view->shownCells()) {
            if (cell.painted)
                texts << cell.text << cell.chips;
            else if (cell.widget)
                texts << cellWidgetTexts(cell.widget);
        }
    }
    return texts;
}

// Where to click the shown row that has a cell reading `text`: the viewport and a point near the row's left.
struct TableRowSpot {
    QWidget* viewport = nullptr;
    QPoint point;
};
inline std::optional<TableRowSpot> tableRowWith(const QWidget* host, const QString& text)
{
    for (widgets::TableRowsView* view : shownTables(host)) {
        for (const widgets::TableRowsView::ShownCell& cell : view->shownCells()) {
            const bool reads
                = cell.painted ? cell.text == text : cell.widget && cellWidgetTexts(cell.widget).contains(text);
            if (reads) {
                const QRect row = view->visualRect(view->model()->index(cell.row, 0));
                return TableRowSpot {view->viewport(), QPoint(row.left() + 8, row.center().y())};
            }
        }
    }
    return std::nullopt;
}

// Where to click the check boxes the shown tables under `host` paint, row after row.
inline QList<TableRowSpot> tableChecks(const QWidget* host)
{
    QList<TableRowSpot> spots;
    for (widgets::TableRowsView* view : shownTables(host)) {
        for (const widgets::TableRowsView::ShownCell& cell : view->shownCells()) {
            if (cell.checked && cell.painted)
                spots.append({view->viewport(), cell.painted->check.center()});
        }
    }
    return spots;
}

// Clicks the shown row that has a cell reading `text`; false when no shown row has one.
inline bool clickTableRow(const QWidget* host, const QString& text)
{
    const std::optional<TableRowSpot> spot = tableRowWith(host, text);
    if (!spot)
        return false;
    QTest::mouseClick(spot->viewport, Qt::LeftButton, {}, spot->point);
    return true;
}

} // namespace quillora::testing
