/*
 * Shows a school's pupils as a scrolling list with search, filters, sorting and a pager, grouped
 * under class headings and laid out in one to three columns. The watched provider delivers the
 * rows, and the setters change one piece of the view's state; both end in rebuild(), which derives
 * filters, matching rows and the current page from that state. rebuild() then hands the page's
 * rows to renderContent(), which replaces the content widget. Printing takes the matching rows of
 * the whole list, not just the page on screen. Opening a pupil or adding one goes through the push
 * callback and the page factories.
 */
#include "features/students/presentation/mobile/students_mobile.h"

#include "core/async/run.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/utils/sort.h"
#include "core/widgets/app_loading.h"
#include "core/widgets/filter_bar.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/mobile_list_tile.h"
#include "core/widgets/pickers.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/snack_bar.h"
#include "data/local/power_sync_db.h"
#include "features/finance/presentation/fee_status_chip.h"
#include "features/overview/presentation/overview_strips.h"
#include "features/school/presentation/school_print.h"
#include "features/students/data/student_photo_repository.h"
#include "features/students/presentation/student_avatar.h"
#include "features/students/presentation/student_pages.h"
#include "features/students/presentation/student_print_columns.h"
#include "features/students/presentation/student_providers.h"
#include "features/students/presentation/students_placeholder.h"
#include "features/sync_status/presentation/sync_refresh.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::students {

namespace {

// Applies to the cards of the grid only; in a single column the tiles keep their own height.
constexpr int kTileHeight = 76;
constexpr int kGridGap = 8;
constexpr int kHeaderHeight = 32;
constexpr int kButtonBand = 88;

// The sort bar and rebuild() both take their options from here, so a sort picked in the bar is
// applied against the same options in the same order. Pupils without a code sort as if it were
// empty, and fees sort by the numeric value of the status.
QList<widgets::MobileSortOption<StudentView>> sortOptions()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    return {
        {texts.commonStudent(), utils::byText(&StudentView::lastName)},
        {texts.studentsPageColumnCode(),
            utils::byCode([](const StudentView& row) { return row.studentCode.value_or(QString()); })},
        {texts.studentsPageColumnClass(), utils::byText(&StudentView::className)},
        {texts.studentsPageColumnFees(),
            utils::byNumber([](const StudentView& row) { return std::optional(double(row.feeStatus)); })},
    };
}

QToolButton* arrow(const QString& icon, const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(theme::Icon::icon(icon));
    button->setAutoRaise(true);
    return button;
}

} // namespace

// The provider is watched last because its callback runs rebuild(), which uses the bars, labels
// and content column built before it.
StudentsMobile::StudentsMobile(QString schoolId, bool mayCreate, QStringList roles, Push push, QWidget* parent)
    : QWidget(parent)
    , m_schoolId(std::move(schoolId))
    , m_mayCreate(mayCreate)
    , m_roles(std::move(roles))
    , m_push(std::move(push))
{
    setObjectName(u"studentsMobile"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(u"studentsAppBar"_s);
    auto* barLine = new QHBoxLayout(bar);
    barLine->setContentsMargins(12, 8, 8, 8);
    barLine->setSpacing(4);
    m_searchField = new QLineEdit(bar);
    m_searchField->setObjectName(u"studentsSearch"_s);
    widgets::bindPlaceholder(m_searchField, &widgets::UiTexts::studentsPageSearchHint);
    m_searchField->addAction(theme::Icon::icon(u"search"_s), QLineEdit::LeadingPosition);
    m_searchField->setClearButtonEnabled(true);
    connect(m_searchField, &QLineEdit::textChanged, this, &StudentsMobile::setSearch);
    barLine->addWidget(m_searchField, 1);
    m_printButton = new QToolButton(bar);
    m_printButton->setObjectName(u"studentsPrint"_s);
    widgets::bindToolTip(m_printButton, &widgets::UiTexts::printAction);
    m_printButton->setIcon(theme::Icon::icon(u"print"_s));
    m_printButton->setAutoRaise(true);
    connect(m_printButton, &QToolButton::clicked, this, &StudentsMobile::print);
    barLine->addWidget(m_printButton);
    outer->addWidget(bar);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(u"studentsMobileScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setObjectName(u"studentsMobileContent"_s);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(8);
    auto* strip = new overview::StudentsOverviewStrip(m_schoolId, m_roles, content);
    auto* stripHolder = new QWidget(content);
    auto* stripLine = new QVBoxLayout(stripHolder);
    stripLine->setContentsMargins(12, 4, 12, 0);
    stripLine->addWidget(strip);
    column->addWidget(stripHolder);
    m_filterBar = new widgets::FilterBar(
        [this](int filter, int option) { setSelection(filter, option); }, QMargins(12, 0, 12, 0), content);
    m_filterBar->setObjectName(u"studentsFilterBar"_s);
    column->addWidget(m_filterBar);
    m_sortBar = new widgets::MobileSortBar(
        sortOptions(), std::nullopt, [this](std::optional<widgets::MobileSort> sort) { setSort(sort); },
        QMargins(12, 0, 12, 0), content);
    m_sortBar->setObjectName(u"studentsSortBar"_s);
    column->addWidget(m_sortBar);
    auto* holder = new QWidget(content);
    m_contentColumn = new QVBoxLayout(holder);
    m_contentColumn->setContentsMargins(0, 0, 0, 0);
    m_contentColumn->setSpacing(0);
    column->addWidget(holder, 1);

    m_pageBar = new QWidget(content);
    m_pageBar->setObjectName(u"studentsPageBar"_s);
    auto* pageLine = new QHBoxLayout(m_pageBar);
    pageLine->setContentsMargins(12, 0, 12, 0);
    pageLine->setSpacing(4);
    m_pageSizeButton = widgets::makeButton(QString(), widgets::ButtonVariant::text, m_pageBar);
    m_pageSizeButton->setObjectName(u"studentsPageSize"_s);
    m_pageSizeButton->setIcon(theme::Icon::icon(u"arrow_drop_down"_s));
    // Right-to-left direction puts the drop-down icon after the number instead of before it.
    m_pageSizeButton->setLayoutDirection(Qt::RightToLeft);
    connect(m_pageSizeButton, &QPushButton::clicked, this, &StudentsMobile::choosePageSize);
    pageLine->addWidget(m_pageSizeButton);
    m_range = widgets::makeLabel(QString(), theme::TextStyle::bodySmall, m_pageBar);
    m_range->setObjectName(u"studentsRange"_s);
    pageLine->addWidget(m_range, 1);
    m_previous = arrow(u"chevron_left"_s, u"studentsPrevious"_s, m_pageBar);
    // Steps from m_shown, the page really on screen, read at the time of the click. rebuild()
    // disables the arrows at the ends and holds a number out of range within the list.
    connect(m_previous, &QToolButton::clicked, this, [this] { setPage(m_shown.page - 1); });
    pageLine->addWidget(m_previous);
    m_pageText = widgets::makeLabel(QString(), theme::TextStyle::bodySmall, m_pageBar);
    m_pageText->setObjectName(u"studentsPageText"_s);
    pageLine->addWidget(m_pageText);
    m_next = arrow(u"chevron_right"_s, u"studentsNext"_s, m_pageBar);
    connect(m_next, &QToolButton::clicked, this, [this] { setPage(m_shown.page + 1); });
    pageLine->addWidget(m_next);
    column->addWidget(m_pageBar);
    // Room under the pager for the floating Add button, so that it never covers the pager.
    column->addSpacing(kButtonBand);
    // The scroll area takes ownership of the content here, once its layout is complete.
    scroll->setWidget(content);

    // The refresh callback holds its own copy of the id, so it does not reach into this widget. It
    // invalidates the same provider that is watched below.
    const QString id = m_schoolId;
    outer->addWidget(new sync_status::SyncRefresh(
                         scroll, [id](state::ProviderScope& scope) { scope.invalidate(studentsProvider(id)); }, this),
        1);

    // The button exists only when the user may create pupils and an add page is registered. It
    // belongs to no layout: placeAddButton() positions it over the scroll area. The click asks for
    // the factory again and checks the database state at that moment.
    if (m_mayCreate && addStudentPageFactory()) {
        m_add = widgets::makeButton(&widgets::UiTexts::commonAdd, widgets::ButtonVariant::filled, this);
        m_add->setObjectName(u"studentsAdd"_s);
        m_add->setIcon(theme::Icon::icon(u"person_add"_s, theme::ColorRole::onPrimary));
        m_add->setEnabled(local::powerSyncReady);
        connect(m_add, &QPushButton::clicked, this, [this] {
            const auto add = addStudentPageFactory();
            if (add && m_push && local::powerSyncReady)
                m_push(add(m_schoolId, QString(), std::nullopt));
        });
    }

    state::watch(this, studentsProvider(m_schoolId), [this](const state::AsyncValue<QList<StudentView>>& rows) {
        m_rows = rows;
        rebuild();
    });
}

StudentsMobile::~StudentsMobile() = default;

// Uses the filters and selections as the last rebuild() left them, so the title describes the rows
// in m_matching.
QString StudentsMobile::composedTitle() const
{
    return composedStudentListTitle(widgets::uiTexts().printDocStudentList(), m_filters, m_selections, m_search);
}

// Called by the field while typing and usable from code as well. m_search is stored before the
// field is written, because setText() emits textChanged and comes back here; the first check then
// ends that second call. The stored page is kept and clamped by rebuild(): on the third page of
// 25, a search that leaves 30 pupils shows the second page, "26-30 / 30".
void StudentsMobile::setSearch(const QString& text)
{
    if (text == m_search)
        return;
    m_search = text;
    if (m_searchField->text() != text)
        m_searchField->setText(text);
    rebuild();
}

// Only the filter index is checked here; rebuild() clamps the option. Until rebuild() has sized
// m_selections there is nothing to select, and the call is ignored.
void StudentsMobile::setSelection(int filter, int option)
{
    if (filter < 0 || filter >= m_selections.size())
        return;
    m_selections[filter] = option;
    rebuild();
}

void StudentsMobile::setSort(std::optional<widgets::MobileSort> sort)
{
    m_sort = sort;
    m_page = 0;
    // Keeps the bar in step when the sort was set from elsewhere.
    m_sortBar->setCurrent(sort);
    rebuild();
}

// Accepts any number: rebuild() clamps it and stores the clamped page back in m_page.
void StudentsMobile::setPage(int page)
{
    m_page = page;
    rebuild();
}

void StudentsMobile::setPageSize(int size)
{
    m_pageSize = size;
    // The same page index means other rows under a new size: the third page starts at row 51 with
    // 25 rows a page, but at row 201 with 100. So the list starts again from the first page.
    m_page = 0;
    rebuild();
}

// Measures the whole window, not this widget, so panels beside the list do not change the count. A
// width of 599 gives one column, 600 to 999 two, and 1000 or more three.
int StudentsMobile::gridColumns() const
{
    const int width = window() ? window()->width() : this->width();
    return width >= 1000 ? 3 : width >= 600 ? 2 : 1;
}

void StudentsMobile::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeAddButton();
    // Rebuilding on each resize step would recreate the tiles for nothing, so it happens only when
    // the column count differs from the one renderContent() last used. Without rows there is no
    // grid to lay out again.
    if (gridColumns() != m_columns && m_rows.hasValue())
        rebuild();
}

// The Add button's label may be wider or narrower in the new language, so its place in the corner
// has to be worked out again.
void StudentsMobile::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        placeAddButton();
}

void StudentsMobile::placeAddButton()
{
    if (!m_add)
        return;
    // The size must be settled first, since the position is derived from it: in a widget 400 wide,
    // a button 100 wide goes to x = 400 - 100 - 16 = 284. raise() keeps it above the scroll area
    // it overlaps.
    m_add->adjustSize();
    m_add->move(width() - m_add->width() - 16, height() - m_add->height() - 16);
    m_add->raise();
}

// Recomputes the view from m_rows and the stored choices. The order matters: filters come from the
// rows, selections are fitted to the filters, matching rows need both, and the page needs the
// number of matching rows.
void StudentsMobile::rebuild()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    // An error hides the list even if rows are still held, in line with renderContent(). The rows
    // then count as empty, so print() finds nothing either.
    const bool listed = m_rows.hasValue() && !m_rows.hasError();
    const QList<StudentView> rows = listed ? m_rows.value() : QList<StudentView>();
    // Built from the rows before the search is applied, so the options do not shrink while the
    // user types.
    m_filters = StudentsController::filtersFor(rows, StudentFilterTexts::of(texts));
    // A different number of filters makes the old indexes meaningless, so each filter goes back to
    // its first option, which stands for no choice.
    if (m_selections.size() != m_filters.size())
        m_selections = QList<int>(m_filters.size(), 0);
    for (qsizetype i = 0; i < m_filters.size(); ++i)
        m_selections[i] = std::clamp(m_selections[i], 0, int(m_filters[i].options.size()) - 1);
    // Search, then filters, then sort. The result covers all pages, since the heading totals and
    // the printout need more than the visible slice.
    m_matching = widgets::applyMobileSort(
        utils::applyListFilters(StudentsController::filter(rows, m_search), m_filters, m_selections), sortOptions(),
        m_sort);
    m_shown = studentPageOf(int(m_matching.size()), m_page, m_pageSize);
    // Storing the clamped page means that a list which shrinks and grows again stays on the page
    // last shown instead of jumping back.
    m_page = m_shown.page;
    m_filterBar->setChoices(m_filters, m_selections);
    m_filterBar->setVisible(listed);
    m_sortBar->setVisible(listed);
    m_pageBar->setVisible(listed);
    m_pageSizeButton->setText(QString::number(m_pageSize));
    m_range->setText(m_shown.rangeText());
    m_pageText->setText(m_shown.pageText());
    m_previous->setEnabled(m_shown.hasPrevious());
    m_next->setEnabled(m_shown.hasNext());
    // With 60 matches and 25 a page, the third page has start 50 and end 60, so ten rows are
    // passed on.
    renderContent(m_matching.mid(m_shown.start, m_shown.end - m_shown.start));
    placeAddButton();
}

// Shows exactly one of four states: error, loading, empty or the grouped tiles. The previous
// content is replaced as a whole; no tile is reused.
void StudentsMobile::renderContent(const QList<StudentView>& pageRows)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    widgets::retireWidget(m_content);
    // Remembered so that resizeEvent() can tell when the window has crossed a column threshold.
    m_columns = gridColumns();
    QWidget* parent = m_contentColumn->parentWidget();
    if (m_rows.hasError()) {
        m_content = makeStudentsPlaceholder(
            u"error_outline"_s, texts.studentsPageLoadErrorTitle(), m_rows.errorMessage(), u"studentsError"_s, parent);
    } else if (!m_rows.hasValue()) {
        m_content = new widgets::AppLoading(48, parent);
        m_content->setObjectName(u"studentsLoading"_s);
    } else if (pageRows.isEmpty()) {
        // Until the database is ready, an empty list may only mean that the rows have not arrived,
        // so that case comes before the search and before the plain empty message.
        const bool ready = local::powerSyncReady;
        const QString title = !ready ? texts.studentsPageWaitingForSyncTitle()
            : !m_search.isEmpty()    ? texts.studentsPageNoMatchesTitle()
                                     : texts.studentsPageEmptyTitle();
        m_content = makeStudentsPlaceholder(ready ? u"people"_s : u"sync"_s, title,
            ready ? texts.studentsPageEmptySubtitle() : texts.studentsPageSyncingSubtitle(), u"studentsEmpty"_s,
            parent);
    } else {
        auto* groups = new QWidget(parent);
        groups->setObjectName(u"studentsGroups"_s);
        auto* column = new QVBoxLayout(groups);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // A class's heading counts its matching pupils on every page, not only the ones shown here.
        QHash<QString, int> totals;
        // Both groupings pass the same label for pupils without a class, so the totals can be
        // looked up by label. The page is a slice of m_matching, so each of its groups has a
        // total: a class of 40 shows 40 even where only 15 of them are on the page.
        for (const StudentGroup& group :
            StudentsController::groupByClass(m_matching, texts.studentsPageUnassignedClass()))
            totals.insert(group.label, int(group.rows.size()));
        for (const StudentGroup& group :
            StudentsController::groupByClass(pageRows, texts.studentsPageUnassignedClass())) {
            auto* header = new widgets::MobileSectionHeader(group.label, totals.value(group.label), groups);
            header->setObjectName(u"studentsGroupHeader"_s);
            header->setFixedHeight(kHeaderHeight);
            column->addWidget(header);
            if (m_columns == 1) {
                for (const StudentView& row : group.rows)
                    column->addWidget(tile(row, groups));
                continue;
            }
            auto* grid = new QGridLayout;
            grid->setContentsMargins(12, kGridGap, 12, kGridGap);
            grid->setSpacing(kGridGap);
            for (qsizetype i = 0; i < group.rows.size(); ++i) {
                auto* card = new QFrame(groups);
                card->setObjectName(u"studentsTileCard"_s);
                card->setProperty("card", true);
                card->setFixedHeight(kTileHeight);
                auto* inside = new QVBoxLayout(card);
                inside->setContentsMargins(0, 0, 0, 0);
                inside->addWidget(tile(group.rows[i], card));
                // Fills row by row: with three columns, the fifth pupil (i = 4) lands in row 1,
                // column 1.
                grid->addWidget(card, int(i) / m_columns, int(i) % m_columns);
            }
            // Equal stretch on all columns, also the empty ones, keeps a lone pupil's card at one
            // column's width instead of spanning the window.
            for (int c = 0; c < m_columns; ++c)
                grid->setColumnStretch(c, 1);
            column->addLayout(grid);
        }
        m_content = groups;
    }
    m_contentColumn->addWidget(m_content);
    // A child made while its parent is already on screen starts hidden.
    m_content->show();
}

// Builds one pupil's entry for both the single column and the grid cards. A tap handler is set
// only if there is a detail page to open and a way to push it.
QWidget* StudentsMobile::tile(const StudentView& row, QWidget* parent)
{
    widgets::MobileListTile::Fields fields;
    fields.title = row.fullName();
    fields.subtitle = row.studentCode.value_or(QString());
    fields.leading = new StudentAvatar(
        row.initials(), StudentPhotoRepository::refFor(row.photoPath, m_schoolId, row.photoThumbPath), 22, parent);
    fields.trailing = new finance::FeeStatusChip(row.feeStatus, true);
    if (studentDetailPageFactory() && m_push) {
        const QPointer<StudentsMobile> self(this);
        // Holds a guarded pointer and its own copy of the row, so a tap does not depend on m_rows,
        // which a refresh may have replaced since.
        fields.onTap = [self, row] {
            if (self)
                self->open(row);
        };
    }
    auto* made = new widgets::MobileListTile(std::move(fields), parent);
    made->setObjectName(u"studentTile"_s);
    made->setProperty("studentId", row.id);
    return made;
}

void StudentsMobile::open(const StudentView& row)
{
    const auto detail = studentDetailPageFactory();
    if (detail && m_push)
        m_push(detail(row.id, row.fullName()));
}

// Runs as a coroutine because the picker waits for the user. This widget may be gone by the time
// the answer comes, so it is held by a QPointer and checked again after the wait.
void StudentsMobile::choosePageSize()
{
    async::run(
        [self = QPointer(this)]() -> QCoro::Task<> {
            QList<widgets::PickerOption<int>> options;
            for (const int size : {25, 50, 100})
                options.append({size, QString::number(size), {}, {}});
            // Arguments are built before the co_await: GCC 12 destroys temporaries inside one twice.
            auto picking = widgets::pickOne<int>(
                self, options, widgets::uiTexts().tableRowsPerPage(), std::optional(self->m_pageSize));
            const std::optional<int> chosen = co_await std::move(picking);
            // No choice leaves the size and the current page as they are.
            if (self && chosen)
                self->setPageSize(*chosen);
        },
        u"students page size"_s);
}

// Sets the flag that print() checks together with what the button shows, so the two cannot
// disagree.
void StudentsMobile::setPrinting(bool printing)
{
    m_printing = printing;
    m_printButton->setEnabled(!printing);
    m_printButton->setIcon(printing ? widgets::ProgressSpinner::icon(2, theme::ColorRole::primary, m_printButton)
                                    : theme::Icon::icon(u"print"_s));
}

void StudentsMobile::print()
{
    if (m_printing)
        return;
    // m_matching is also empty while the rows load or after a load error, so those cases end here
    // with the message too.
    if (m_matching.isEmpty()) {
        widgets::showTransientMessage(this, widgets::uiTexts().printNothingToPrint());
        return;
    }
    // Set before the coroutine starts, so a second call returns early while the first is still
    // busy. Rows, school and title are captured by value: searching or filtering meanwhile does
    // not change the running print job.
    setPrinting(true);
    async::run(
        [self = QPointer(this), rows = m_matching, schoolId = m_schoolId, title = composedTitle()]() -> QCoro::Task<> {
            try {
                // Kept in a variable ahead of the co_await for the same reason as in
                // choosePageSize().
                auto printing
                    = school::printListWithPrompt<StudentView>(self, studentPrintColumns(), rows, schoolId, title);
                co_await std::move(printing);
            } catch (...) {
                // The button is released on failure too, or printing would stay blocked for the
                // life of this widget. The exception is then passed on to the runner.
                if (self)
                    self->setPrinting(false);
                throw;
            }
            if (self)
                self->setPrinting(false);
        },
        u"students print"_s);
}

} // namespace quillora::students
