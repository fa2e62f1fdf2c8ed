/*
 * Builds the wide mark grid: a table between a header row and a footer row made of plain widgets,
 * which applyWidths keeps in line with the table's columns. Typing goes from the delegate's
 * signals straight into the sheet state, and the current cell is reported there as the focus. The
 * way back is refresh, which updates the model, rebuilds the two edge rows only when the columns
 * or the right to write have changed, and then sets averages and the focus tint. Cells are named
 * by keys that join pupil and column.
 */
#include "features/assessment/presentation/wide/mark_grid.h"

#include "core/theme/quillora_theme.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/one_line_label.h"
#include "features/assessment/presentation/mark_sheet_pieces.h"
#include "features/assessment/presentation/mark_sheet_state.h"
#include "features/assessment/presentation/wide/mark_cell_delegate.h"
#include "features/assessment/presentation/wide/mark_grid_model.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace quillora::assessment {

namespace {

using theme::ColorRole;

// The name of the column's sequence among the term's, or empty.
QString sequenceName(const MarkSheetState& sheet, const MarkColumn& column)
{
    // Empty both for a column without a sequence and for one whose sequence id is not in the
    // sheet's list; callers test only for the empty text.
    if (!column.sequenceId)
        return {};
    for (const repositories::SequenceRow& sequence : sheet.sequences()) {
        if (sequence.id == *column.sequenceId)
            return sequence.name;
    }
    return {};
}

// Callers pass the horizontal flag alone; the vertical centring is added here.
QLabel* edgeLabel(const QString& text, int width, Qt::Alignment alignment, QWidget* parent)
{
    auto* label = widgets::makeLabel(text, theme::TextStyle::labelLarge, parent);
    label->setFixedWidth(width);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

} // namespace

// Shares what the window leaves after 966 pixels among the mark columns, held between 130 and 200.
// A window of 1600 with 4 columns gives 634 / 4 = 158; 1400 with 6 gives 72, raised to 130; 1920
// with 2 gives 477, cut to 200. No columns returns the minimum before the division.
int MarkGrid::columnWidth(int windowWidth, int columns)
{
    if (columns <= 0)
        return 130;
    return std::clamp((windowWidth - 966) / columns, 130, 200);
}

MarkGrid::MarkGrid(MarkSheetState& sheet, QWidget* parent)
    : QWidget(parent)
    , m_sheet(sheet)
{
    setObjectName(u"gradesGrid"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QString edgeStyle = u"background: %1;"_s.arg(theme::themeColor(ColorRole::surfaceContainer).name());

    m_header = new QWidget(this);
    m_header->setObjectName(u"gradesGridHeader"_s);
    m_header->setAttribute(Qt::WA_StyledBackground);
    m_header->setStyleSheet(u"#gradesGridHeader { %1 }"_s.arg(edgeStyle));
    m_header->setFixedHeight(48);
    m_headerRow = new QHBoxLayout(m_header);
    m_headerRow->setContentsMargins(0, 0, 0, 0);
    m_headerRow->setSpacing(0);
    column->addWidget(m_header);

    m_model = new MarkGridModel(sheet, this);
    m_delegate = new MarkCellDelegate(this);
    m_table = new QTableView(this);
    m_table->setObjectName(u"gradesTable"_s);
    // Setting the model also gives the table its selection model, so this has to come before the
    // currentChanged connection at the end of the constructor; a model set later would bring a new
    // one without it.
    m_table->setModel(m_model);
    m_table->setItemDelegate(m_delegate);
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(rowHeight);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->horizontalHeader()->setMinimumSectionSize(1);
    m_table->setShowGrid(false);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    // applyWidths makes the grid as wide as all its columns together, so there is nothing to
    // scroll sideways. The vertical bar is always there because its width is part of that sum,
    // whatever the number of rows.
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // CurrentChanged opens an editable cell as soon as it becomes the current one. focusCell and
    // moveAcross rely on it: they set the current index and never ask for an editor.
    m_table->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked
        | QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    m_table->setWordWrap(false);
    column->addWidget(m_table, 1);

    m_footer = new QWidget(this);
    m_footer->setObjectName(u"gradesGridFooter"_s);
    m_footer->setAttribute(Qt::WA_StyledBackground);
    m_footer->setStyleSheet(u"#gradesGridFooter { %1 }"_s.arg(edgeStyle));
    m_footer->setFixedHeight(40);
    m_footerRow = new QHBoxLayout(m_footer);
    m_footerRow->setContentsMargins(0, 0, 0, 0);
    m_footerRow->setSpacing(0);
    column->addWidget(m_footer);

    connect(m_delegate, &MarkCellDelegate::edited, this,
        [this](const QString& key, const QString& text) { m_sheet.edit(key, text); });
    connect(m_delegate, &MarkCellDelegate::left, this, [this](const QString& key) { m_sheet.focusOut(key); });
    connect(m_delegate, &MarkCellDelegate::remarkRequested, this, &MarkGrid::remarkRequested);
    connect(m_delegate, &MarkCellDelegate::moveDown, this, [this](const QString& key) {
        // The next pupil of the whole class, in the same column; nothing after the last one.
        const QString student = studentOfKey(key);
        const QList<MarkStudent>& students = m_sheet.students();
        // The bound leaves out the last pupil, who has no next one: with three pupils, i takes 0
        // and 1, and Enter on the third finds no match and moves nothing.
        for (qsizetype i = 0; i + 1 < students.size(); ++i) {
            if (students[i].id == student) {
                focusCell(cellKey(students[i + 1].id, columnOfKey(key)));
                return;
            }
        }
    });
    connect(m_delegate, &MarkCellDelegate::moveAcross, this,
        [this](const QString& key, bool forward) { moveAcross(m_model->indexOfKey(key), forward); });
    // Sees the keys that reach the table itself while no field has the focus; in an open field the
    // delegate's own filter handles Enter and Tab.
    m_table->installEventFilter(this);
    connect(m_table->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        const QString key = current.data(MarkGridModel::keyRole).toString();
        // Cells without a key do not touch the sheet's focus.
        if (!key.isEmpty())
            m_sheet.focusIn(key);
    });
}

MarkGrid::~MarkGrid() = default;

// Walks the cells in reading order as one run of numbers, row * columns + column. With 6 columns,
// row 2, column 3 is 15, so forward looks at 16 first, and from 17 it goes on to 18, the start of
// row 3. Returns an invalid index when no editable cell is left in that direction.
QModelIndex MarkGrid::nextWritable(const QModelIndex& from, bool forward) const
{
    const int columns = m_model->columnCount();
    const int cells = m_model->rowCount() * columns;
    // Without a starting cell the walk begins just outside the run: -1 makes 0 the first cell
    // looked at, and cells makes it the last one backward. An empty table has cells = 0, so the
    // loop never runs and never divides.
    const int start = from.isValid() ? from.row() * columns + from.column() : (forward ? -1 : cells);
    for (int at = start + (forward ? 1 : -1); at >= 0 && at < cells; at += forward ? 1 : -1) {
        const QModelIndex index = m_model->index(at / columns, at % columns);
        if (m_model->flags(index).testFlag(Qt::ItemIsEditable))
            return index;
    }
    return {};
}

// Tab skips what cannot be typed in (names, computed and locked columns, averages) and stays on the last cell
// that can, so the focus never lands where nothing shows it.
void MarkGrid::moveAcross(const QModelIndex& from, bool forward)
{
    const QModelIndex next = nextWritable(from, forward);
    if (!next.isValid())
        return;
    // The table takes the focus first, because setting the current index opens the new field,
    // which then takes it over. The other way round, the table would pull the focus from the field
    // just opened and so close it.
    m_table->setFocus();
    m_table->setCurrentIndex(next);
    m_table->scrollTo(next);
}

// Only key presses of the table are looked at. Keys not handled here go on to it, where typing on
// an editable cell opens the field.
bool MarkGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_table || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const QModelIndex current = m_table->currentIndex();
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
        // The key is used up even when there is no further cell to go to, so Tab does not carry
        // the focus out of the grid from here.
        moveAcross(current, key->key() == Qt::Key_Tab && !key->modifiers().testFlag(Qt::ShiftModifier));
        return true;
    }
    // Backspace and Delete on the current cell empty it at once, as they would in its open field.
    if ((key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete)
        && m_model->flags(current).testFlag(Qt::ItemIsEditable)) {
        const QString cell = current.data(MarkGridModel::keyRole).toString();
        if (!cell.isEmpty()) {
            // Clearing takes the same route as a typed change, with an empty text; the field is
            // then opened so that typing can go on in it.
            m_sheet.edit(cell, QString());
            m_table->edit(current);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// A key the model has no index for is ignored, and focus and current cell stay as they are. The
// order of the calls matters as in moveAcross.
void MarkGrid::focusCell(const QString& key)
{
    const QModelIndex index = m_model->indexOfKey(key);
    if (!index.isValid())
        return;
    m_table->setFocus();
    m_table->setCurrentIndex(index);
    m_table->scrollTo(index);
}

void MarkGrid::setWindowWidth(int width)
{
    // Resizing can report the same width repeatedly; the layout is worked out only for a new one.
    if (width == m_windowWidth)
        return;
    m_windowWidth = width;
    applyWidths();
}

// The model goes first: a rebuild of the edges ends in applyWidths, which sizes table columns that
// must exist by then. refreshEdges goes last and runs each time, since freshly built footer labels
// are empty.
void MarkGrid::refresh(const QList<int>& visible, const SheetFigures& figures)
{
    m_model->refresh(visible, figures);
    // A text print of what the edge rows are built from. An unlocked column c1 named Test with
    // maximum 20, no sequence and seq off gives "c1|Test|20|0||0". Whatever rebuildEdges newly
    // reads from the sheet has to be added here, or a change of it would not show. Averages and
    // focus stay out, so typing a mark does not rebuild the header.
    QStringList shape;
    for (const MarkColumn& column : m_sheet.columns()) {
        shape.append(column.id + u'|' + column.name + u'|' + QString::number(column.max) + u'|'
            + QString::number(m_sheet.locked(column.id)) + u'|' + sequenceName(m_sheet, column) + u'|'
            + QString::number(column.seq));
    }
    shape.append(QString::number(m_sheet.canWrite()));
    if (shape != m_edgeShape) {
        m_edgeShape = shape;
        rebuildEdges();
    }
    refreshEdges(figures);
}

void MarkGrid::rebuildEdges()
{
    for (QLayout* row : {static_cast<QLayout*>(m_headerRow), static_cast<QLayout*>(m_footerRow)}) {
        // Empties the row whatever it holds, as stretches and spacings are items without a widget.
        // The item is deleted at once, but its widget only from the event loop, so a rebuild set
        // off by a signal of one of these widgets does not destroy it in mid-call.
        while (QLayoutItem* item = row->takeAt(0)) {
            if (QWidget* widget = item->widget())
                widget->deleteLater();
            delete item;
        }
    }
    // Both lists point at the widgets just given up and are walked by refreshEdges and
    // applyWidths, so they must not outlive them.
    m_headerCells.clear();
    m_footerCells.clear();
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* student = edgeLabel(texts.gradesColStudent(), nameWidth, Qt::AlignLeft, m_header);
    student->setObjectName(u"gradesHeaderStudent"_s);
    student->setContentsMargins(12, 0, 0, 0);
    widgets::setBold(student);
    m_headerRow->addWidget(student);
    auto* classAverage = edgeLabel(texts.gradesRowClassAverage(), nameWidth, Qt::AlignLeft, m_footer);
    classAverage->setContentsMargins(12, 0, 0, 0);
    classAverage->setStyleSheet(u"font-weight: 600;"_s);
    m_footerRow->addWidget(classAverage);

    // Adds one header cell and one footer label for each column, in the sheet's order;
    // refreshEdges depends on entry i of both lists belonging to column i.
    for (const MarkColumn& column : m_sheet.columns()) {
        auto* cell = new QFrame(m_header);
        cell->setObjectName(u"gradesHeaderCell"_s);
        cell->setProperty("columnId", column.id);
        cell->setAttribute(Qt::WA_StyledBackground);
        cell->setFixedHeight(48);
        auto* grid = new QGridLayout(cell);
        grid->setContentsMargins(4, 4, 4, 4);
        grid->setSpacing(0);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(0);
        auto* name = new widgets::OneLineLabel(widgets::OneLineLabel::Overflow::elide, cell);
        name->setObjectName(u"gradesHeaderName"_s);
        theme::setTextStyle(name, theme::TextStyle::labelLarge);
        widgets::setBold(name);
        name->setText(column.name);
        name->setHorizontalAlignment(Qt::AlignHCenter);
        // The margin equals the menu button's 24 pixels and is set on both sides, so the name
        // stays centred and clear of the button. Without the right to write there is no button and
        // no margin.
        name->setContentsMargins(m_sheet.canWrite() ? 24 : 0, 0, m_sheet.canWrite() ? 24 : 0, 0);
        lines->addWidget(name);
        // The second line, lock icon included, exists only for a column with a maximum above zero.
        if (column.max > 0) {
            auto* second = new QWidget(cell);
            auto* row = new QHBoxLayout(second);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(2);
            row->addStretch(1);
            if (m_sheet.locked(column.id)) {
                auto* lock = new widgets::IconView(u"lock"_s, 14, ColorRole::onSurfaceVariant, second);
                lock->setObjectName(u"gradesHeaderLock"_s);
                widgets::bindToolTip(lock, &widgets::UiTexts::gradesLocked);
                row->addWidget(lock);
            }
            // A slash and the maximum, followed, if the column has a named sequence, by two spaces
            // and that name.
            QString detail = u"/"_s + MarkSheetFigures::noDecimals(column.max);
            if (const QString sequence = sequenceName(m_sheet, column); !sequence.isEmpty())
                detail += u"  "_s + sequence;
            auto* info = widgets::makeLabel(detail, theme::TextStyle::bodySmall, second);
            info->setObjectName(u"gradesHeaderDetail"_s);
            widgets::setTone(info, widgets::Tone::muted);
            row->addWidget(info);
            row->addStretch(1);
            lines->addWidget(second);
        }
        grid->addLayout(lines, 0, 0, Qt::AlignVCenter);
        if (m_sheet.canWrite()) {
            auto* menu = new QToolButton(cell);
            menu->setObjectName(u"gradesColumnMenu"_s);
            menu->setAutoRaise(true);
            menu->setFixedSize(24, 24);
            menu->setIcon(theme::Icon::icon(u"more_vert"_s));
            menu->setIconSize(QSize(18, 18));
            widgets::bindToolTip(menu, &widgets::UiTexts::gradesColumnOptions);
            menu->setAccessibleName(texts.gradesColumnOptions());
            // Copied for the lambda, which runs long after the loop's reference to the column is
            // gone.
            const QString id = column.id;
            connect(menu, &QToolButton::clicked, this, [this, id, menu] { openMenu(id, menu); });
            // Shares grid cell 0, 0 with the text lines, so the button lies over their top right
            // corner and takes no width from them.
            grid->addWidget(menu, 0, 0, Qt::AlignTop | Qt::AlignRight);
        }
        m_headerRow->addWidget(cell);
        m_headerCells.append(cell);

        auto* average = edgeLabel(QString(), m_columnWidth, Qt::AlignHCenter, m_footer);
        average->setObjectName(u"gradesColumnAverage"_s);
        average->setStyleSheet(u"font-weight: 600;"_s);
        m_footerRow->addWidget(average);
        m_footerCells.append(average);
    }
    auto* averageHeader = edgeLabel(texts.gradesColAverageOf20(), averageWidth, Qt::AlignHCenter, m_header);
    averageHeader->setObjectName(u"gradesHeaderAverage"_s);
    widgets::setBold(averageHeader);
    m_headerRow->addWidget(averageHeader);
    // The footer has no figure under the average column; the gap keeps its width the same as the
    // header's. The stretches after it take up the strip above and below the scroll bar.
    m_footerRow->addSpacing(averageWidth);
    m_headerRow->addStretch(1);
    m_footerRow->addStretch(1);
    // The new header cells have no width of their own yet and get it here.
    applyWidths();
}

void MarkGrid::refreshEdges(const SheetFigures& figures)
{
    const std::optional<QString> focused = m_sheet.focusedCell();
    // With no focused cell the column id is empty, and no header is tinted.
    const QString focusedColumn = focused ? columnOfKey(*focused) : QString();
    const QString tint = cssColour(theme::themeColor(ColorRole::primaryContainer));
    // Stops at the shorter of the two lists, so a column without a built cell is not reached.
    for (qsizetype i = 0; i < m_sheet.columns().size() && i < m_headerCells.size(); ++i) {
        const MarkColumn& column = m_sheet.columns()[i];
        const QString style
            = column.id == focusedColumn ? u"#gradesHeaderCell { background: %1; }"_s.arg(tint) : QString();
        // Style and text are set only when they differ, as each new style sheet is parsed and the
        // widget polished again.
        if (m_headerCells[i]->styleSheet() != style)
            m_headerCells[i]->setStyleSheet(style);
        const std::optional<double> average = figures.columnAverages.value(column.id);
        const QString text = average ? MarkSheetFigures::fixed(*average, 1) : u"-"_s;
        if (m_footerCells[i]->text() != text)
            m_footerCells[i]->setText(text);
    }
}

// Table column 0 is the name, 1 to n are the marks and n + 1 is the average: with 3 mark columns
// the average is column 4. The header and footer cells get the same widths, which is all that
// keeps them above and below their columns.
void MarkGrid::applyWidths()
{
    const int columns = int(m_sheet.columns().size());
    m_columnWidth = columnWidth(m_windowWidth, columns);
    m_table->setColumnWidth(0, nameWidth);
    for (int c = 0; c < columns; ++c)
        m_table->setColumnWidth(c + 1, m_columnWidth);
    m_table->setColumnWidth(columns + 1, averageWidth);
    for (QWidget* cell : m_headerCells)
        cell->setFixedWidth(m_columnWidth);
    for (QLabel* cell : m_footerCells)
        cell->setFixedWidth(m_columnWidth);
    const int scrollBar = m_table->verticalScrollBar()->sizeHint().width();
    // Fixes the whole grid's width. With 4 columns of 158 it is 632 plus the name, the average and
    // the scroll bar, and it changes with the window or the number of columns.
    setFixedWidth(nameWidth + columns * m_columnWidth + averageWidth + scrollBar);
}

void MarkGrid::openMenu(const QString& columnId, QWidget* anchor)
{
    const MarkColumn* column = nullptr;
    for (const MarkColumn& shown : m_sheet.columns()) {
        if (shown.id == columnId)
            column = &shown;
    }
    // The column is looked up when the button is clicked; if the sheet no longer has it, no menu
    // opens.
    if (!column)
        return;
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* menu = new QMenu(this);
    menu->setObjectName(u"gradesColumnMenuList"_s);
    // popup returns at once, so the menu has to outlive this method; it deletes itself on closing,
    // where otherwise each click would leave one more child on the grid.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QList<std::pair<QString, QString>> entries;
    // A column with seq set offers its rule in place of renaming; the other four entries are the
    // same for both.
    if (column->seq)
        entries.append({u"rule"_s, texts.gradesSequenceRule()});
    else
        entries.append({u"rename"_s, texts.gradesMenuRename()});
    entries.append({{u"max"_s, texts.gradesSetMaxScore()}, {u"fill"_s, texts.gradesMenuFillEmptyCells()},
        {u"clear"_s, texts.gradesMenuClearColumn()}, {u"delete"_s, texts.gradesMenuDeleteColumn()}});
    for (const auto& [value, label] : entries) {
        QAction* action = menu->addAction(label);
        // The short value, not the translated label, goes into the object name and the
        // columnAction signal, so receivers compare against "rule", "rename", "max", "fill",
        // "clear" and "delete" in any language.
        action->setObjectName(u"gradesMenu_"_s + value);
        const QString entry = value;
        connect(action, &QAction::triggered, this, [this, columnId, entry] { Q_EMIT columnAction(columnId, entry); });
    }
    // Opens at the button's lower left corner, turned into screen coordinates as popup expects.
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

} // namespace quillora::assessment
