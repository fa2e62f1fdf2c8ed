/*
 * Shows one page of the rows left by search, filters and sort, as a table from a width of 600 and
 * as cards below it. User actions and new configurations change the state members (search text,
 * choices, sort, page, configuration) and then call refresh(), which finds the matching rows,
 * sorts them, cuts out the page and updates the widgets. Rows travel as indexes into the
 * configuration's list, and their content comes from its callbacks. The table and the cards are
 * made when first shown, and stale flags tell which of their parts need new columns.
 */
#include "core/widgets/paginated_table_view.h"

#include "core/async/run.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/filter_bar.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/mobile_sort.h"
#include "core/widgets/one_line_label.h"
#include "core/widgets/pickers.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/table_cards_view.h"
#include "core/widgets/table_column.h"
#include "core/widgets/table_grid.h"
#include "core/widgets/table_rows_view.h"
#include "core/widgets/wrap_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;
using quillora::theme::ColorRole;
using quillora::theme::TextStyle;

namespace quillora::widgets {
namespace {

// Below this width of its own the table shows cards.
constexpr int cardsBelow = 600;

// A header cell: the header in bold on one line and, for a sortable column, the sort indicator.
class HeaderCell final : public QWidget {
public:
    // `sortedAscending` has three states: empty for a column that is not the sorted one, true for
    // ascending, false for descending. The callback is dropped for a column that cannot be sorted,
    // so a click there does nothing.
    HeaderCell(const QString& header, bool numeric, bool sortable, std::optional<bool> sortedAscending,
        std::function<void()> onTap)
        : m_onTap(sortable ? std::move(onTap) : std::function<void()>())
    {
        setObjectName(u"tableHeaderCell"_s);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        auto* label = new OneLineLabel(OneLineLabel::Overflow::elide, this);
        label->setObjectName(u"tableHeaderText"_s);
        theme::setTextStyle(label, TextStyle::labelLarge);
        setBold(label);
        label->setText(header);
        // The label takes the room the cell has (it asks for none), a number's header drawn against its right.
        if (numeric)
            label->setHorizontalAlignment(Qt::AlignRight);
        row->addWidget(label, 1);
        if (sortable) {
            const QString icon
                = !sortedAscending ? u"unfold_more"_s : (*sortedAscending ? u"arrow_upward"_s : u"arrow_downward"_s);
            auto* indicator
                = new IconView(icon, 16, sortedAscending ? ColorRole::primary : ColorRole::onSurfaceVariant, this);
            indicator->setObjectName(u"tableSortIndicator"_s);
            row->addWidget(indicator);
            setToolTip(!sortedAscending
                    ? uiTexts().tableSortBy()
                    : (*sortedAscending ? uiTexts().tableSortAscending() : uiTexts().tableSortDescending()));
            setCursor(Qt::PointingHandCursor);
        }
        // A child without a tooltip passes the request on to its parent, so the cell's sort hint
        // also appears over the header text.
        label->setToolTip(QString());
    }

    // The header is one line at any width, so layouts need not ask for a height per width.
    bool hasHeightForWidth() const override { return false; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A release outside the cell cancels the click. The callback may replace the whole header,
        // this cell included; showTable() deletes the old one later, which keeps the cell alive
        // until this handler returns.
        if (m_onTap && rect().contains(event->position().toPoint()))
            m_onTap();
        event->accept();
    }

private:
    std::function<void()> m_onTap;
};

QToolButton* iconButton(const QString& icon, const QString& tip, const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(theme::Icon::icon(icon));
    button->setIconSize({20, 20});
    button->setToolTip(tip);
    return button;
}

} // namespace

// Creates the fixed parts in their order from top to bottom: placeholder, print row, controls,
// no-match text, body, footer. Which of them show is left to refresh(), called once everything it
// touches exists. The table, the cards and the sort bar are not made here, as they depend on the
// width and the columns.
PaginatedTableView::PaginatedTableView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"paginatedTable"_s);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(12);

    m_emptyHolder = new QWidget(this);
    m_emptyHolder->setObjectName(u"tableEmptyHolder"_s);
    new QVBoxLayout(m_emptyHolder);
    m_emptyHolder->layout()->setContentsMargins(0, 24, 0, 24);
    m_layout->addWidget(m_emptyHolder);

    m_printRow = new QWidget(this);
    auto* printRow = new QHBoxLayout(m_printRow);
    printRow->setContentsMargins(0, 0, 0, 0);
    printRow->addStretch();
    printRow->addWidget(makePrintButton(u"tablePrint"_s, m_printRow));
    m_layout->addWidget(m_printRow);

    m_controls = new QWidget(this);
    auto* controls = new QVBoxLayout(m_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(8);
    m_search = new QLineEdit(m_controls);
    m_search->setObjectName(u"tableSearch"_s);
    m_search->addAction(theme::Icon::icon(u"search"_s), QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_searchText = text;
        // Another search gives another list, in which the old page number would point at unrelated
        // rows.
        m_pageIndex = 0;
        refresh();
    });
    controls->addWidget(m_search);
    m_filterBar = new FilterBar(
        [this](int filter, int option) {
            // Works on a copy from chosen(), which has one entry per filter even if no choice was
            // stored yet; a filter index outside it changes no choice.
            QList<int> chosen = this->chosen();
            if (filter >= 0 && filter < chosen.size())
                chosen[filter] = option;
            m_chosen = chosen;
            m_pageIndex = 0;
            refresh();
        },
        {}, m_controls);
    controls->addWidget(m_filterBar);
    m_layout->addWidget(m_controls);

    m_noMatches = makeLabel(&widgets::UiTexts::pickerNoMatches, TextStyle::bodyMedium, this);
    m_noMatches->setObjectName(u"tableNoMatches"_s);
    m_noMatches->setAlignment(Qt::AlignCenter);
    setTone(m_noMatches, Tone::muted);
    m_layout->addWidget(m_noMatches);

    m_bodyHolder = new QWidget(this);
    m_bodyHolder->setObjectName(u"tableBody"_s);
    new QVBoxLayout(m_bodyHolder);
    m_bodyHolder->layout()->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_bodyHolder);

    m_footer = new QWidget(this);
    m_footer->setObjectName(u"tableFooter"_s);
    auto* footer = new WrapLayout(m_footer, 8, 4, Qt::AlignRight);
    footer->setContentsMargins(0, 0, 0, 0);
    footer->addWidget(makePrintButton(u"tableFooterPrint"_s, m_footer));
    footer->addWidget(makeLabel(&widgets::UiTexts::tableRowsPerPage, TextStyle::bodySmall, m_footer));
    m_pageSizeButton = makeButton(QString(), ButtonVariant::text, m_footer);
    m_pageSizeButton->setObjectName(u"tablePageSize"_s);
    // The reversed direction puts the arrow icon after the number instead of before it.
    m_pageSizeButton->setLayoutDirection(Qt::RightToLeft);
    m_pageSizeButton->setIcon(theme::Icon::icon(u"arrow_drop_down"_s, ColorRole::primary));
    connect(m_pageSizeButton, &QPushButton::clicked, this, &PaginatedTableView::choosePageSize);
    footer->addWidget(m_pageSizeButton);
    m_range = makeLabel(QString(), TextStyle::bodySmall, m_footer);
    m_range->setObjectName(u"tableRange"_s);
    footer->addWidget(m_range);
    m_previous = iconButton(u"chevron_left"_s, uiTexts().tablePreviousPage(), u"tablePrevious"_s, m_footer);
    connect(m_previous, &QToolButton::clicked, this, [this] {
        // updateFooter() disables this button on the first page and the next button on the last,
        // which keeps both steps within the pages.
        --m_pageIndex;
        refresh();
    });
    footer->addWidget(m_previous);
    m_pageText = makeLabel(QString(), TextStyle::bodySmall, m_footer);
    m_pageText->setObjectName(u"tablePageText"_s);
    footer->addWidget(m_pageText);
    m_next = iconButton(u"chevron_right"_s, uiTexts().tableNextPage(), u"tableNext"_s, m_footer);
    connect(m_next, &QToolButton::clicked, this, [this] {
        ++m_pageIndex;
        refresh();
    });
    footer->addWidget(m_next);
    m_layout->addWidget(m_footer);
    // Takes up spare height, so the parts stay together at the top when the table is given more
    // room than it needs.
    m_layout->addStretch();

    refresh();
}

PaginatedTableView::~PaginatedTableView() = default;

// Registers the button in m_printButtons, through which setPrinting() and refresh() reach the one
// above the table and the one in the footer alike.
QPushButton* PaginatedTableView::makePrintButton(const QString& name, QWidget* parent)
{
    QPushButton* button = makeButton(&widgets::UiTexts::printAction, ButtonVariant::text, parent);
    button->setObjectName(name);
    button->setIcon(theme::Icon::icon(u"print"_s, ColorRole::primary));
    connect(button, &QPushButton::clicked, this, &PaginatedTableView::print);
    m_printButtons.append(button);
    return button;
}

// Prints the rows of all pages, filtered and sorted as shown, because m_sorted is the list before
// the page is cut out. The labels of the chosen options and the search text go into the title. A
// click during a running print is ignored.
void PaginatedTableView::print()
{
    if (!m_config.print || m_printing)
        return;
    if (m_sorted.isEmpty()) {
        showTransientMessage(this, uiTexts().printNothingToPrint());
        return;
    }
    const QStringList labels = utils::chosenOptionLabels(m_config.filters, chosen());
    m_config.print(*this, m_sorted, table::composedTitle(m_config.printTitle, labels, m_searchText));
}

// Besides showing the spinner this sets the flag that print() checks; print() does not set it
// itself, so whoever carries out the print must switch it on and off again.
void PaginatedTableView::setPrinting(bool printing)
{
    m_printing = printing;
    for (QPushButton* button : std::as_const(m_printButtons)) {
        button->setEnabled(!printing);
        button->setIcon(printing ? ProgressSpinner::icon(2, ColorRole::primary, button)
                                 : theme::Icon::icon(u"print"_s, ColorRole::primary));
    }
}

// Keeps what still fits: the page unless the number of rows changed, the choices unless the number
// of filters changed. Choices are kept by position here, not by label as in updateRows(). Sort and
// search stay as they are.
void PaginatedTableView::setConfig(TableViewConfig config)
{
    if (config.rowCount != m_config.rowCount)
        m_pageIndex = 0;
    if (m_chosen && config.filters.size() != m_config.filters.size())
        m_chosen = QList<int>(config.filters.size(), 0);
    install(std::move(config));
}

void PaginatedTableView::updateRows(TableViewConfig config)
{
    // Must come before install(), because the old labels are read from m_config, which install()
    // replaces.
    m_chosen = keptChoices(config.filters);
    install(std::move(config));
}

// Carries choices over by label, as options may move when rows are read again. If option 2 was
// "Open" and the new list has "Open" at 3, the result is 3. A filter falls back to 0 when its
// label is gone, when it is new, or when its old choice was 0 or out of range. Should a label
// occur twice, the last one counts.
QList<int> PaginatedTableView::keptChoices(const QList<utils::ListFilter<int>>& filters) const
{
    const QList<int> chosen = this->chosen();
    QList<int> kept(filters.size(), 0);
    for (qsizetype f = 0; f < filters.size() && f < m_config.filters.size(); ++f) {
        const qsizetype option = chosen.value(f);
        if (option <= 0 || option >= m_config.filters[f].options.size())
            continue;
        const QString& label = m_config.filters[f].options[option].label;
        for (qsizetype o = 0; o < filters[f].options.size(); ++o) {
            if (filters[f].options[o].label == label)
                kept[f] = int(o);
        }
    }
    return kept;
}

void PaginatedTableView::install(TableViewConfig config)
{
    m_config = std::move(config);
    // Three flags, because the header, the table's rows and the cards are brought up to date
    // separately: a table shown now clears the first two, while the cards keep theirs until the
    // width first calls for them.
    m_headerStale = true;
    m_columnsStale = true;
    m_cardColumnsStale = true;
    // The placeholder shown so far may be another configuration's: the new one makes its own.
    QLayout* holder = m_emptyHolder->layout();
    while (QLayoutItem* item = holder->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    refresh();
}

// Gives one entry per filter of the current configuration. Stored choices of another length are
// passed over in favour of zeros, so callers can index the result by filter.
QList<int> PaginatedTableView::chosen() const
{
    if (m_chosen && m_chosen->size() == m_config.filters.size())
        return *m_chosen;
    return QList<int>(m_config.filters.size(), 0);
}

// Empty whenever no table is on show, be it for cards, for lack of rows or before the first size;
// otherwise the widths come from the header.
QList<double> PaginatedTableView::columnWidths() const
{
    if (m_cards || !m_table || m_table->isHidden() || !m_header)
        return {};
    return m_header->widths();
}

// A comparator is what makes a column sortable, here as in the header cells.
QList<int> PaginatedTableView::sortableColumns() const
{
    QList<int> sortable;
    for (int c = 0; c < m_config.columns.size(); ++c) {
        if (m_config.columns[c].rules.comparator)
            sortable.append(c);
    }
    return sortable;
}

// Clicks on one header go round in three steps: ascending, descending, unsorted. A click on
// another column starts at ascending there.
void PaginatedTableView::toggleSort(int column)
{
    if (m_sortColumn != column)
        setSort(column, true);
    else if (m_ascending)
        setSort(column, false);
    else
        setSort(std::nullopt, true);
}

void PaginatedTableView::setSort(std::optional<int> column, bool ascending)
{
    m_sortColumn = column;
    m_ascending = ascending;
    m_pageIndex = 0;
    // The header cells get their sort indicator when they are made, so a changed sort needs a new
    // header.
    m_headerStale = true;
    refresh();
}

void PaginatedTableView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The first size it gets builds the rows it has been waiting to show.
    const bool waiting
        = !m_shownRows.isEmpty() && (!m_cardsView || m_cardsView->isHidden()) && (!m_table || m_table->isHidden());
    // A full refresh is needed only for the first rows or when the width crosses 600, say from 610
    // to 590. Other changes of size keep the widgets and just fit the table's height again.
    if (waiting || (width() < cardsBelow) != m_cards)
        refresh();
    else if (!m_cards && m_table && !m_table->isHidden())
        fitTable();
}

void PaginatedTableView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The table's own texts (its pages, its empty state); its owner gives the configuration in the new language.
    if (event->type() == QEvent::LanguageChange)
        refresh();
}

// The order matters: m_cards decides the controls, the choices must exist before filtering,
// m_sorted must be ready before the body is built, and the footer needs the page worked out on the
// way. Calling it again without a change of state is allowed, but it makes a new sort bar each
// time in the cards layout.
void PaginatedTableView::refresh()
{
    // Until it is given a size its width means nothing: it shows no layout of its rows yet (see rebuildBody).
    m_cards = testAttribute(Qt::WA_Resized) && width() < cardsBelow;
    const bool empty = m_config.rowCount == 0;
    if (!m_chosen)
        m_chosen = QList<int>(m_config.filters.size(), 0);

    // Nothing at all: the placeholder alone.
    m_emptyHolder->setVisible(empty);
    if (empty) {
        QLayout* holder = m_emptyHolder->layout();
        // Made once and kept while the list stays empty, so repeated refreshes do not call the
        // factory again. A missing factory, or one that returns null, leads to the plain text.
        if (holder->count() == 0) {
            QWidget* placeholder = m_config.emptyPlaceholder ? m_config.emptyPlaceholder() : nullptr;
            if (!placeholder) {
                auto* label = makeLabel(&widgets::UiTexts::tableEmpty, TextStyle::bodyMedium);
                label->setObjectName(u"tableEmpty"_s);
                label->setAlignment(Qt::AlignCenter);
                setTone(label, Tone::muted);
                placeholder = label;
            }
            holder->addWidget(placeholder);
        }
    } else {
        QLayout* holder = m_emptyHolder->layout();
        while (QLayoutItem* item = holder->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    }

    const QList<int> sortable = sortableColumns();
    // Cards have no header to click, so there the controls show even without search and filters,
    // to hold the sort bar.
    const bool showControls = !empty && (m_config.searchable || !m_config.filters.isEmpty() || m_cards);
    m_controls->setVisible(showControls);
    m_search->setVisible(m_config.searchable);
    m_search->setPlaceholderText(m_config.searchHint.isEmpty() ? uiTexts().commonSearch() : m_config.searchHint);
    m_filterBar->setChoices(m_config.filters, chosen());
    updateSortControl();

    QList<table::ColumnRules> rules;
    for (const TableViewColumn& column : m_config.columns)
        rules.append(column.rules);
    const QList<int> matching = empty
        ? QList<int>()
        : table::matchingRows(m_config.rowCount, rules, m_config.filters, chosen(), m_searchText);
    m_sorted = matching;
    // The sort column outlives a change of configuration and may lie beyond the new columns; the
    // rows then keep the order of the matches.
    if (m_sortColumn && *m_sortColumn >= 0 && *m_sortColumn < m_config.columns.size())
        m_sorted = table::sortedRows(matching, rules[*m_sortColumn], m_ascending);

    const bool none = !empty && matching.isEmpty();
    m_noMatches->setVisible(none);
    const table::Page page = table::pageOf(int(m_sorted.size()), pageSize(), m_pageIndex);
    // Takes back the index that pageOf() settled on, so the stored page is the one on show.
    m_pageIndex = page.index;
    m_bodyHolder->setVisible(!empty && !none);
    m_footer->setVisible(!empty && !none);
    m_printRow->setVisible(m_config.print && !empty && !none);
    for (QPushButton* button : std::as_const(m_printButtons))
        button->setVisible(bool(m_config.print));
    rebuildBody(page.start, page.end);
    updateFooter(page, int(matching.size()));
}

// The bar counts only sortable columns, the table counts all of them, so positions are translated
// both ways. With columns 1 and 3 sortable, a sort by column 3 is entry 1 in the bar, and picking
// entry 1 sorts by column 3.
void PaginatedTableView::updateSortControl()
{
    const QList<int> sortable = sortableColumns();
    QStringList labels;
    for (const int c : sortable)
        labels.append(m_config.columns[c].header);
    std::optional<MobileSort> current;
    if (m_sortColumn) {
        const qsizetype at = sortable.indexOf(*m_sortColumn);
        if (at >= 0)
            current = MobileSort {int(at), m_ascending};
    }
    if (m_sortBar) {
        m_sortBar->hide();
        // Deleted later, not at once: a choice in the bar leads through setSort() and refresh()
        // back to here, while the bar's own callback is still running.
        m_sortBar->deleteLater();
        m_sortBar = nullptr;
    }
    if (!m_cards || sortable.isEmpty())
        return;
    m_sortBar = new MobileSortBar(
        labels, current,
        [this, sortable](std::optional<MobileSort> sort) {
            if (!sort)
                setSort(std::nullopt, true);
            else
                setSort(sortable.value(sort->index), sort->ascending);
        },
        {}, m_controls);
    m_controls->layout()->addWidget(m_sortBar);
    m_sortBar->show();
}

// `start` is included and `end` is not: 25 and 50 show the sorted rows 25 to 49. The layout not in
// use is hidden rather than deleted, so a later change of width can show it again.
void PaginatedTableView::rebuildBody(int start, int end)
{
    m_shownRows = m_sorted.mid(start, end - start);
    // Not laid out yet: which layout fits is known with its first size, and the rows are shown then, once.
    const bool sized = testAttribute(Qt::WA_Resized);
    const bool cards = sized && !m_shownRows.isEmpty() && m_cards;
    const bool table = sized && !m_shownRows.isEmpty() && !m_cards;
    if (m_table && !table)
        m_table->hide();
    if (m_cardsView && !cards)
        m_cardsView->hide();
    if (cards)
        showCards();
    else if (table)
        showTable();
}

void PaginatedTableView::showTable()
{
    // The frame, the scroller and the rows view are built on first use and then kept; later calls
    // replace the header and hand over columns and rows.
    if (!m_table) {
        auto* card = new QFrame(m_bodyHolder);
        card->setObjectName(u"tableCardFrame"_s);
        // No border of its own (the theme's style sheet): the columns share exactly the width the table receives.
        card->setProperty("card", true);
        auto* cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(0, 0, 0, 0);
        m_tableScroll = new QScrollArea(card);
        m_tableScroll->setObjectName(u"tableScroll"_s);
        m_tableScroll->setFrameShape(QFrame::NoFrame);
        m_tableScroll->setWidgetResizable(true);
        m_tableScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Made in the scroller's viewport, where setWidget puts it: moving a filled widget into the styled window
        // would restyle each of its children again.
        auto* content = new QWidget(m_tableScroll->viewport());
        content->setObjectName(u"tableContent"_s);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        m_rows = new TableRowsView(content);
        column->addWidget(m_rows);
        m_tableScroll->setWidget(content);
        cardLayout->addWidget(m_tableScroll);
        m_bodyHolder->layout()->addWidget(card);
        m_table = card;
    }
    if (m_headerStale) {
        QList<std::pair<double, int>> sizes;
        for (const TableViewColumn& column : std::as_const(m_config.columns))
            sizes.append({column.minWidth, column.flex});
        auto* grid = new TableGrid(sizes);
        QList<QWidget*> headers;
        for (int c = 0; c < m_config.columns.size(); ++c) {
            const TableViewColumn& column = m_config.columns[c];
            std::optional<bool> sorted;
            if (m_sortColumn == c)
                sorted = m_ascending;
            auto* cell = new HeaderCell(
                column.header, column.numeric, bool(column.rules.comparator), sorted, [this, c] { toggleSort(c); });
            cell->setProperty("column", c);
            headers.append(cell);
        }
        // The header is a grid of one row made from the columns' least widths and flex factors;
        // fitTable() and columnWidths() take their measures from it.
        grid->addRow(headers, true, false, {});
        auto* column = static_cast<QVBoxLayout*>(m_rows->parentWidget()->layout());
        if (m_header) {
            m_header->hide();
            // The click that changed the sort may come from a cell of this very header, so it is
            // hidden now and deleted once control is back in the event loop.
            m_header->deleteLater();
        }
        column->insertWidget(0, grid);
        grid->show();
        m_header = grid;
        m_headerStale = false;
    }
    if (m_columnsStale) {
        // Columns go in before the rows below, so that new rows are not shown with the columns of
        // an earlier configuration.
        m_rows->setColumns(m_config.columns);
        m_columnsStale = false;
    }
    std::function<void(int)> onTap;
    if (m_config.onTap)
        onTap = [this](int row) { m_config.onTap(row); };
    m_rows->setRows(m_shownRows, std::move(onTap));
    fitTable();
    m_table->show();
}

// Reaches only the layout in use; the other one is handed its rows again by showTable() or
// showCards() when its turn comes.
void PaginatedTableView::updateCells()
{
    if (m_rows && !m_cards)
        m_rows->updateCells();
    if (m_cardsView && m_cards)
        m_cardsView->updateCells();
}

void PaginatedTableView::fitTable()
{
    // The scroller is as tall as the header and the rows at the width they will get, plus a horizontal bar
    // when it scrolls.
    const int available = qMax(width(), 1);
    const double least = m_header->minTotal();
    // With 700 available and a least total of 820.5 the content is 821 wide and 12 is added for
    // the horizontal bar; with 900 available it is 900 wide and nothing is added. The vertical bar
    // is switched off, so too small a height would cut off rows. The header must exist before this
    // is called.
    const int width = qMax(available, int(std::ceil(least)));
    const int rows = m_rows->heightAt(width);
    m_rows->setFixedHeight(rows);
    m_tableScroll->setFixedHeight(m_header->heightForWidth(width) + rows + (available < least ? 12 : 0) + 2);
}

void PaginatedTableView::showCards()
{
    if (!m_cardsView) {
        m_cardsView = new TableCardsView(m_bodyHolder);
        m_bodyHolder->layout()->addWidget(m_cardsView);
    }
    // The cards have a flag of their own, so a new configuration that arrives while the table is
    // on show still reaches them later.
    if (m_cardColumnsStale) {
        m_cardsView->setColumns(m_config.columns);
        m_cardColumnsStale = false;
    }
    std::function<void(int)> onTap;
    if (m_config.onTap)
        onTap = [this](int row) { m_config.onTap(row); };
    m_cardsView->setRows(m_shownRows, std::move(onTap));
    m_cardsView->show();
}

// Index and start count from 0, the texts from 1. For 60 rows at 25 a page, the third page has
// index 2, start 50 and end 60: the range runs from 51 to 60, the page text is "3 / 3" and the
// next button is off.
void PaginatedTableView::updateFooter(const table::Page& page, int matching)
{
    m_pageSizeButton->setText(QString::number(pageSize()));
    m_range->setText(uiTexts().tableRangeOfTotal(page.start + 1, page.end, matching));
    m_pageText->setText(QString::number(page.index + 1) + u" / "_s + QString::number(page.count));
    m_previous->setEnabled(page.index >= 1);
    m_next->setEnabled(page.index < page.count - 1);
}

void PaginatedTableView::choosePageSize()
{
    QList<PickerOption<int>> options;
    for (const int size : std::as_const(m_config.pageSizeChoices))
        options.append({size, QString::number(size), {}, {}});
    async::run(
        [self = QPointer(this), options, current = pageSize()]() -> QCoro::Task<> {
            auto picking = pickOne<int>(self, options, uiTexts().tableRowsPerPage(), current);
            const std::optional<int> size = co_await std::move(picking);
            if (!self || !size)
                co_return;
            self->m_pageSize = *size;
            // Page numbers depend on the page size: index 2 starts at row 50 with 25 a page but at
            // 200 with 100, so the view returns to the first page.
            self->m_pageIndex = 0;
            self->refresh();
        },
        u"rows per page"_s);
}

} // namespace quillora::widgets
