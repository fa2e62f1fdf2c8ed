/*
 * Shows one school's admission applications as a table or, in a narrow window, as a list, with
 * filters, printing and admitting several at once. Provider watches supply the school, the roles
 * and the rows. A new school starts over in follow, render rebuilds the page body, and refresh
 * brings header, data area and bulk bar in line with the members. Filter and selection changes end
 * in refresh. Work that has to wait runs in coroutines that hold the page through a QPointer and
 * test it before using it again after a wait.
 */
#include "features/admissions/presentation/admissions_page.h"

#include "core/async/completion.h"
#include "core/async/run.h"
#include "core/errors/friendly_error.h"
#include "core/print/document_prompts.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/utils/sort.h"
#include "core/widgets/confirm_action.h"
#include "core/widgets/filter_bar.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/mobile_list_tile.h"
#include "core/widgets/page_column.h"
#include "core/widgets/page_header.h"
#include "core/widgets/paginated_table.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/snack_bar.h"
#include "data/local/local_school_language_source.h"
#include "data/local/power_sync_db.h"
#include "features/admissions/data/admission_records.h"
#include "features/admissions/data/admissions_repository.h"
#include "features/admissions/presentation/admission_detail_sheet.h"
#include "features/admissions/presentation/admission_documents.h"
#include "features/admissions/presentation/admission_form_page.h"
#include "features/admissions/presentation/admission_printing.h"
#include "features/admissions/presentation/admission_providers.h"
#include "features/admissions/presentation/admission_status_chip.h"
#include "features/admissions/presentation/admission_texts.h"
#include "features/auth/domain/role_predicates.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/auth/presentation/current_person.h"
#include "features/overview/presentation/overview_strips.h"
#include "features/school/presentation/letterhead_provider.h"
#include "features/school/presentation/school_print.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

using namespace Qt::StringLiterals;

namespace quillora::admissions {

namespace {

// A window 599 pixels wide still gets the stacked list, one of 600 gets the table.
constexpr int kListNarrowWidth = 600;

// What the data area shows.
enum Kind { kNoSchool, kLoading, kError, kNone, kNoneMatch, kRows };

QString orDash(const std::optional<QString>& text)
{
    return text && !text->isEmpty() ? *text : u"-"_s;
}

QString orEmpty(const std::optional<QString>& text)
{
    return text.value_or(QString());
}

// A column of one optional field: a dash in the cell when it is empty, nothing when searched or printed.
widgets::TableColumn<Admission> optionalTextColumn(
    QString header, std::optional<QString> Admission::*field, widgets::TextColumnOptions<Admission> options = {})
{
    const auto text = [field](const Admission& row) { return orEmpty(row.*field); };
    // A column without its own comparison sorts by the same text it is searched by.
    if (!options.compare)
        options.compare = utils::byText(text);
    auto column = widgets::textColumn<Admission>(std::move(header), text, std::move(options));
    // Set after the column is built, so that only the look gets the dash while the column's text
    // stays empty.
    column.look = [field](const Admission& row) { return widgets::TableCell::plain(orDash(row.*field)); };
    return column;
}

QString displayName(state::ProviderScope& scope)
{
    try {
        return scope.read(auth::userDisplayNameProvider);
    } catch (...) {
        return {}; // nobody signed in in this scope: the footer names no one
    }
}

// Lets the letterhead be read while the user is still answering the language prompt. The caller
// keeps one copy of the Completion and awaits it later, which relies on copies sharing one result.
QCoro::Task<> fillLetterhead(state::ProviderScope* scope, async::Completion<print::SchoolLetterhead> result)
{
    result.resolve(co_await school::readLetterhead(*scope));
}

// Serves both a school without applications and filters that match none; only the title differs.
// buildData finds the block again by its object name, so that name must stay in step with the
// lookups there.
QWidget* emptyState(const QString& title, QWidget* parent)
{
    auto* empty = new QWidget(parent);
    empty->setObjectName(u"admissionsEmpty"_s);
    auto* stack = new QVBoxLayout(empty);
    stack->setContentsMargins(24, 40, 24, 40);
    stack->setSpacing(8);
    stack->addWidget(
        new widgets::IconView(u"how_to_reg"_s, 40, theme::ColorRole::onSurfaceVariant, empty), 0, Qt::AlignHCenter);
    auto* heading = widgets::makeLabel(title, theme::TextStyle::titleMedium, empty);
    heading->setObjectName(u"admissionsEmptyTitle"_s);
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    stack->addWidget(heading);
    auto* hint = widgets::makeLabel(&widgets::UiTexts::admissionsNoneHint, theme::TextStyle::bodyMedium, empty);
    hint->setObjectName(u"admissionsEmptyHint"_s);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    widgets::setTone(hint, widgets::Tone::muted);
    stack->addWidget(hint);
    return empty;
}

QToolButton* iconAction(const QString& name, const QString& icon, const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(theme::Icon::icon(icon));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tip);
    // The button shows no text, so the tip also serves as its name for screen readers.
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

AdmissionsPage::AdmissionsPage(Push push, QWidget* parent)
    : QWidget(parent)
    , m_push(std::move(push))
{
    setObjectName(u"admissionsPage"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* scrolled = new QWidget(this);
    m_column = widgets::fillWithPageColumn(scrolled, 1160);
    m_column->setSpacing(16);
    // The stretch stays below the body, which render inserts at index 0, and so keeps a short page
    // at the top.
    m_column->addStretch(1);
    outer->addWidget(scrolled, 1);

    // The bottom bar of selection mode.
    m_bulkBar = new QFrame(this);
    m_bulkBar->setObjectName(u"admissionsBulkBar"_s);
    m_bulkBar->setAttribute(Qt::WA_StyledBackground);
    m_bulkBar->setStyleSheet(u"#admissionsBulkBar { background: %1; border-top: 1px solid %2; }"_s.arg(
        theme::themeColor(theme::ColorRole::surfaceContainer).name(),
        theme::themeColor(theme::ColorRole::outlineVariant).name()));
    auto* bulkRow = new QHBoxLayout(m_bulkBar);
    bulkRow->setContentsMargins(16, 10, 16, 10);
    bulkRow->setSpacing(12);
    m_bulkCount = widgets::makeLabel(QString(), theme::TextStyle::titleSmall, m_bulkBar);
    m_bulkCount->setObjectName(u"admissionsBulkCount"_s);
    bulkRow->addWidget(m_bulkCount, 1);
    m_bulkAdmit = widgets::makeButton(QString(), widgets::ButtonVariant::filled, m_bulkBar);
    m_bulkAdmit->setObjectName(u"admissionsAdmitSelected"_s);
    connect(m_bulkAdmit, &QPushButton::clicked, this, &AdmissionsPage::admitSelected);
    // No member holds the spinner; refresh finds it by the object name set below.
    auto* spinner = new widgets::ProgressSpinner(16, 2, theme::ColorRole::primary, m_bulkBar);
    spinner->setObjectName(u"admissionsBulkBusy"_s);
    spinner->hide();
    bulkRow->addWidget(spinner);
    bulkRow->addWidget(m_bulkAdmit);
    m_bulkBar->hide();
    outer->addWidget(m_bulkBar);

    // The button is in no layout, so placeFloating has to position it by hand.
    m_floating = new QToolButton(this);
    m_floating->setObjectName(u"admissionsNew"_s);
    m_floating->setIcon(theme::Icon::icon(u"person_add"_s, theme::ColorRole::onPrimaryContainer));
    m_floating->setIconSize(QSize(24, 24));
    m_floating->setFixedSize(56, 56);
    m_floating->setCursor(Qt::PointingHandCursor);
    m_floating->setStyleSheet(u"QToolButton { background: %1; border: none; border-radius: 16px; }"_s.arg(
        theme::themeColor(theme::ColorRole::primaryContainer).name()));
    connect(m_floating, &QToolButton::clicked, this, &AdmissionsPage::newApplication);
    m_floating->hide();

    // Set up after the column, the bulk bar and the floating button, because follow ends up in
    // render and refresh, which use all three.
    state::watch(this, auth::activeSchoolIdProvider, [this](const std::optional<QString>& schoolId) {
        // The same school is ignored only while its rows are being watched. Before that, and when
        // there is no school, the call goes on to follow, so the page gets drawn for an empty id
        // as well.
        if (schoolId == m_schoolId && m_watch)
            return;
        m_schoolId = schoolId;
        follow();
    });
    state::watch(this, auth::activeRolesProvider, [this](const QStringList& roles) {
        if (roles == m_roles && m_body)
            return;
        m_roles = roles;
        // A change of roles needs render rather than refresh, because buildHeader decides by role
        // whether the select button exists at all.
        render();
    });
    // Drawn again in each new interface language.
    widgets::followLanguage(this, [this, first = true]() mutable {
        if (!std::exchange(first, false))
            render();
    });
}

AdmissionsPage::~AdmissionsPage() = default;

// Starts over for the current school. The old watch goes first, so that no rows of the previous
// school can arrive after the members are cleared, and the selection goes with them because its
// ids belong to those rows.
void AdmissionsPage::follow()
{
    delete m_watch;
    m_watch = nullptr;
    m_rows = {};
    m_selected.clear();
    m_selectionMode = false;
    // Drawn before the new watch is set, so that its callback, which only refreshes, finds a body
    // built for this school.
    render();
    if (m_schoolId) {
        m_watch = state::watch(
            this, admissionsProvider(*m_schoolId), [this](const state::AsyncValue<QList<Admission>>& rows) {
                m_rows = rows;
                refresh();
            });
    }
}

// Measures the whole window rather than the page, so space taken by other parts of the window does
// not change the layout.
bool AdmissionsPage::narrow() const
{
    const QWidget* host = window();
    return (host ? host->width() : width()) < kListNarrowWidth;
}

void AdmissionsPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Rebuilds only when the width crosses the limit: going from 700 to 650 keeps the body, going
    // on to 590 replaces the table with the list. Before the first render m_builtNarrow is empty
    // and there is nothing to rebuild.
    if (m_builtNarrow && *m_builtNarrow != narrow())
        render();
    placeFloating();
}

// Keeps the button 24 pixels from the right and bottom edges and above the bulk bar when that is
// visible. On a page of 400 by 700 the 56 pixel button goes to x 320 and y 620; a bar 60 pixels
// high lifts it to y 560.
void AdmissionsPage::placeFloating()
{
    const int bottom = m_bulkBar->isVisible() ? m_bulkBar->height() : 0;
    m_floating->move(width() - m_floating->width() - 24, height() - bottom - m_floating->height() - 24);
    // It shares its parent with the scrolled content and the bar, so it is raised to stay on top
    // of them.
    m_floating->raise();
}

// Gives an empty list both after an error and before the first rows. Callers that must tell these
// cases from a school without applications have to look at m_rows, as buildData does.
QList<Admission> AdmissionsPage::loaded() const
{
    return m_rows.hasError() ? QList<Admission>() : m_rows.valueOr({});
}

QList<Admission> AdmissionsPage::filtered() const
{
    return filterAdmissions(loaded(), m_filters);
}

QList<utils::ListFilter<Admission>> AdmissionsPage::listFilters() const
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    // Qualified, because the member function of the same name would otherwise hide the free one.
    // The choices come from all loaded rows and not from the filtered ones, so choosing one value
    // does not take the others away. The order year, level, status fixes the filter numbers used
    // in chooseFilter and chosenFilters.
    return admissions::listFilters(loaded(),
        {texts.admissionsFilterYear(), texts.admissionsFilterLevel(), texts.admissionsSetStatus()},
        texts.admissionsFilterAll(), [](AdmissionStatus status) { return statusLabel(widgets::uiTexts(), status); });
}

QList<int> AdmissionsPage::chosenFilters() const
{
    const QList<Admission> rows = loaded();
    // Option 0 means no filter, so real choices count from 1. With the years 2024 and 2025 on
    // offer and 2025 chosen the position is 2; no choice or no match gives 0.
    const auto position = [](const auto& values, const auto& chosen) {
        if (!chosen)
            return 0;
        for (int index = 0; index < values.size(); ++index) {
            if (values[index] == *chosen)
                return index + 1;
        }
        return 0;
    };
    QStringList years;
    for (const auto& choice : yearChoices(rows))
        years << choice.value;
    QStringList levels;
    for (const auto& choice : levelChoices(rows))
        levels << choice.value;
    return {position(years, m_filters.year), position(levels, m_filters.level),
        position(statusChoices(rows), m_filters.status)};
}

// Reverses the numbering of chosenFilters: option 0 clears the filter and option n takes the
// choice at index n - 1.
void AdmissionsPage::chooseFilter(int filter, int option)
{
    // The choices are worked out again from the current rows, which may have changed since the bar
    // was filled. Hence the upper bound in each case: with two choices, option 2 takes index 1 and
    // option 3 clears the filter instead of reading past the end.
    const QList<Admission> rows = loaded();
    switch (filter) {
    case 0: {
        const auto choices = yearChoices(rows);
        m_filters.year
            = option > 0 && option <= choices.size() ? std::optional(choices[option - 1].value) : std::nullopt;
        break;
    }
    case 1: {
        const auto choices = levelChoices(rows);
        m_filters.level
            = option > 0 && option <= choices.size() ? std::optional(choices[option - 1].value) : std::nullopt;
        break;
    }
    case 2: {
        const auto choices = statusChoices(rows);
        m_filters.status = option > 0 && option <= choices.size() ? std::optional(choices[option - 1]) : std::nullopt;
        break;
    }
    default:
        return;
    }
    refresh();
}

void AdmissionsPage::toggleSelectionMode()
{
    if (!auth::canAdmitApplication(m_roles))
        return;
    m_selectionMode = !m_selectionMode;
    // Leaving the mode drops the selection, so entering it again starts with nothing picked.
    if (!m_selectionMode)
        m_selected.clear();
    refresh();
}

void AdmissionsPage::toggle(const QString& id)
{
    if (!m_selectionMode)
        return;
    // remove returns false for an id that was not in the set, and only then is it inserted, so
    // repeated calls switch between picked and not picked. Whether the application is open is not
    // tested here; the table and the list leave that check to their own boxes and taps.
    if (!m_selected.remove(id))
        m_selected.insert(id);
    refresh();
}

// Replaces the whole body and lets refresh fill it. Needed when something fixed at build time
// changes, such as the school, the roles, the language or the layout; for the rest refresh is
// enough.
void AdmissionsPage::render()
{
    widgets::retireWidget(m_body);
    // These pointers lead into the body just retired, so they are cleared before anything can
    // refresh. The kind -1 matches no Kind, which makes buildData start from an empty data area.
    m_header = nullptr;
    m_select = nullptr;
    m_data = nullptr;
    m_filterBar = nullptr;
    m_table = nullptr;
    m_listHolder = nullptr;
    m_shownKind = -1;
    const bool isNarrow = narrow();
    m_builtNarrow = isNarrow;
    // The 96 pixels at the bottom leave room to scroll the last row clear of the floating button,
    // which takes 56 pixels plus its margin of 24.
    m_column->setContentsMargins(isNarrow ? 16 : 24, isNarrow ? 16 : 24, isNarrow ? 16 : 24, 96);

    auto* body = new QWidget(m_column->parentWidget());
    body->setObjectName(u"admissionsBody"_s);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    m_body = body;
    m_column->insertWidget(0, body);

    if (!m_schoolId) {
        auto* none = widgets::makeLabel(&widgets::UiTexts::commonNoActiveSchool, theme::TextStyle::bodyLarge, body);
        none->setObjectName(u"admissionsNoSchool"_s);
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
        // Without a school the header, the select button and the data area stay null and refresh
        // skips them, but it still has to hide the bulk bar and the floating button.
        refresh();
        return;
    }
    column->addWidget(buildHeader(body));
    column->addWidget(new overview::AdmissionsOverviewStrip(*m_schoolId, body));
    m_data = new QWidget(body);
    m_data->setObjectName(u"admissionsData"_s);
    m_dataLayout = new QVBoxLayout(m_data);
    m_dataLayout->setContentsMargins(0, 0, 0, 0);
    m_dataLayout->setSpacing(12);
    column->addWidget(m_data);
    refresh();
}

QWidget* AdmissionsPage::buildHeader(QWidget* parent)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    QList<QWidget*> actions;
    // Roles that may not admit get no select button, so m_select can be null and must be tested
    // before use.
    if (auth::canAdmitApplication(m_roles)) {
        m_select = iconAction(u"admissionsSelect"_s, u"checklist"_s, texts.admissionsSelect(), parent);
        m_select->setCheckable(true);
        connect(m_select, &QToolButton::clicked, this, [this] { toggleSelectionMode(); });
        actions << m_select;
    }
    auto* list = iconAction(u"admissionsPrintList"_s, u"list_alt"_s, texts.admissionsPrintList(), parent);
    connect(list, &QToolButton::clicked, this, &AdmissionsPage::printList);
    actions << list;
    // A narrow window has room for the icon only. Both variants share the object name and the
    // slot, so the rest of the code need not know which one was built.
    if (narrow()) {
        auto* blank = iconAction(u"admissionsPrintBlank"_s, u"print"_s, texts.admissionsPrintBlank(), parent);
        connect(blank, &QToolButton::clicked, this, &AdmissionsPage::printBlank);
        actions << blank;
    } else {
        auto* blank
            = widgets::makeButton(&widgets::UiTexts::admissionsPrintBlank, widgets::ButtonVariant::text, parent);
        blank->setObjectName(u"admissionsPrintBlank"_s);
        blank->setIcon(theme::Icon::icon(u"print"_s, theme::ColorRole::primary));
        connect(blank, &QPushButton::clicked, this, &AdmissionsPage::printBlank);
        actions << blank;
    }
    m_header = new widgets::PageHeader(
        {&widgets::UiTexts::staffEyebrowPeople, &widgets::UiTexts::admissionsTitle, u"how_to_reg"_s, QString()},
        actions, parent);
    return m_header;
}

// Brings the existing widgets in line with the members and is called after a change of rows,
// filters, selection or busy state. It can run on any body that render has built, because parts
// that were not built are null and skipped.
void AdmissionsPage::refresh()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    const bool mayAdmit = auth::canAdmitApplication(m_roles);
    const QList<Admission> shown = filtered();
    if (m_header) {
        // The title becomes a count only once something is picked; switching the mode on is not
        // enough. The subtitle counts what passes the filters, so 12 of 40 loaded applications
        // read as 12.
        m_header->setTitle(m_selectionMode && !m_selected.isEmpty()
                ? texts.admissionsSelectedCount(int(m_selected.size()))
                : texts.admissionsTitle());
        m_header->setSubtitle(texts.admissionsApplicationCount(int(shown.size())));
    }
    // A click flips a checkable button by itself, and admitSelected can end the mode without a
    // click, so the button is set from the mode each time.
    if (m_select)
        m_select->setChecked(m_selectionMode);
    if (m_data)
        buildData();

    const bool bulk = m_schoolId && m_selectionMode && !m_selected.isEmpty() && mayAdmit;
    m_bulkBar->setVisible(bulk);
    m_bulkCount->setText(texts.admissionsSelectedCount(int(m_selected.size())));
    widgets::bindText(m_bulkAdmit, &widgets::UiTexts::admissionsAdmitSelected);
    // While a run is going the button is disabled and the spinner takes the place of its icon.
    m_bulkAdmit->setEnabled(!m_busy);
    m_bulkAdmit->setIcon(m_busy ? QIcon() : theme::Icon::icon(u"how_to_reg"_s, theme::ColorRole::onPrimary));
    if (auto* spinner = m_bulkBar->findChild<widgets::ProgressSpinner*>(u"admissionsBulkBusy"_s))
        spinner->setVisible(m_busy);

    widgets::bindToolTip(m_floating, &widgets::UiTexts::admissionsNew);
    m_floating->setAccessibleName(texts.admissionsNew());
    m_floating->setVisible(m_schoolId && auth::canCreateAdmission(m_roles));
    // Comes after the bar's visibility is set, because that decides how high the button sits.
    placeFloating();
}

void AdmissionsPage::buildData()
{
    const QList<Admission> rows = loaded();
    const QList<Admission> shown = filtered();
    // The order of these tests matters. loaded() is empty after an error and while loading too, so
    // both must be ruled out before an empty list can mean that the school has no applications.
    Kind kind = kRows;
    if (m_rows.hasError())
        kind = kError;
    else if (!m_rows.hasValue())
        kind = kLoading;
    else if (rows.isEmpty())
        kind = kNone;
    else if (shown.isEmpty())
        kind = kNoneMatch;

    const widgets::UiTexts& texts = widgets::uiTexts();
    // Moving between rows and no match keeps the filter bar. The change often comes from that very
    // bar, whose callback is still running at this point, and the user goes on using it.
    const bool keepsFilters
        = (kind == kRows || kind == kNoneMatch) && m_filterBar && (m_shownKind == kRows || m_shownKind == kNoneMatch);
    if (!keepsFilters) {
        // takeAt hands over the layout item but not the widget in it, so the widget is retired and
        // the item deleted separately. The loop ends when takeAt returns null.
        while (QLayoutItem* item = m_dataLayout->takeAt(0)) {
            QWidget* widget = item->widget();
            widgets::retireWidget(widget);
            delete item;
        }
        m_filterBar = nullptr;
        m_table = nullptr;
        m_listHolder = nullptr;
    }
    m_shownKind = kind;
    switch (kind) {
    case kLoading: {
        auto* spinner = new widgets::ProgressSpinner(28, 3, theme::ColorRole::primary, m_data);
        spinner->setObjectName(u"admissionsLoading"_s);
        m_dataLayout->addWidget(spinner, 0, Qt::AlignHCenter);
        return;
    }
    case kError: {
        auto* error = widgets::makeLabel(
            errors::FriendlyError::from(m_rows.error(), texts).oneLine(), theme::TextStyle::bodyMedium, m_data);
        error->setObjectName(u"admissionsError"_s);
        error->setAlignment(Qt::AlignCenter);
        m_dataLayout->addWidget(error);
        return;
    }
    case kNone:
        m_dataLayout->addWidget(emptyState(texts.admissionsNone(), m_data));
        return;
    default:
        break;
    }

    // The filters, then what they keep.
    if (!m_filterBar) {
        m_filterBar
            = new widgets::FilterBar([this](int filter, int option) { chooseFilter(filter, option); }, {}, m_data);
        m_dataLayout->addWidget(m_filterBar);
    }
    // Set on every pass that gets here, because new rows can add or remove choices and so shift
    // the positions of the chosen ones.
    m_filterBar->setChoices(listFilters(), chosenFilters());
    // The filter bar stays so that the user can widen the filters again; only what is below it is
    // exchanged.
    if (kind == kNoneMatch) {
        if (m_table || m_listHolder) {
            auto* old = static_cast<QWidget*>(m_table);
            widgets::retireWidget(old);
            widgets::retireWidget(m_listHolder);
            m_table = nullptr;
        }
        // The block may still be there from the pass before, when another filter also matched
        // nothing.
        if (!m_data->findChild<QWidget*>(u"admissionsEmpty"_s))
            m_dataLayout->addWidget(emptyState(texts.admissionsNoneMatch(), m_data));
        return;
    }
    if (QWidget* empty = m_data->findChild<QWidget*>(u"admissionsEmpty"_s))
        widgets::retireWidget(empty);

    if (narrow()) {
        // The list is built anew on each refresh, unlike the table, which stays and gets new
        // fields.
        widgets::retireWidget(m_listHolder);
        m_listHolder = buildList(shown, m_data);
        m_dataLayout->addWidget(m_listHolder);
        return;
    }

    const QString schoolId = *m_schoolId;
    const bool selecting = m_selectionMode;
    // The column callbacks live on in the table after this method returns, so they hold a copy of
    // the selection and a guarded pointer to the page. A copy does not follow later changes;
    // toggle calls refresh, which builds the columns again with the new set.
    const QSet<QString> selected = m_selected;
    const QPointer<AdmissionsPage> self(this);
    using Column = widgets::TableColumn<Admission>;
    QList<Column> columns;
    if (selecting) {
        // Only an open application has a box.
        Column check;
        check.look = [selected](const Admission& row) {
            return isOpen(row.status) ? widgets::TableCell::check(selected.contains(row.id), row.fullName())
                                      : widgets::TableCell();
        };
        check.onCheck = [self](const Admission& row) {
            if (self)
                self->toggle(row.id);
        };
        check.flex = 0;
        check.minWidth = 56;
        columns << check;
    }
    Column applicant;
    applicant.header = texts.admissionsColName();
    applicant.look
        = [](const Admission& row) { return widgets::TableCell::plain(row.firstName + u' ' + row.lastName); };
    applicant.text = [](const Admission& row) { return row.firstName + u' ' + row.lastName; };
    // Sorted by last name although the first name is shown first: "Ben Adams" comes before "Ana
    // Zimmer", because "Adams Ben" is compared with "Zimmer Ana".
    applicant.compare = utils::byText([](const Admission& row) { return row.lastName + u' ' + row.firstName; });
    applicant.flex = 2;
    applicant.minWidth = 180;
    applicant.primary = true;
    columns << applicant;

    columns << optionalTextColumn(texts.admissionsColClass(), &Admission::appliedClassName);
    columns << optionalTextColumn(texts.admissionsColGender(), &Admission::gender, {.hideOnCompact = true});

    Column previous;
    previous.header = texts.admissionsColPreviousSchool();
    previous.look = [](const Admission& row) { return widgets::TableCell::line(orDash(row.previousSchool)); };
    previous.text = [](const Admission& row) { return orEmpty(row.previousSchool); };
    previous.compare = utils::byText([](const Admission& row) { return orEmpty(row.previousSchool); });
    previous.flex = 2;
    previous.hideOnCompact = true;
    columns << previous;

    // Passes its own comparison, which optionalTextColumn then keeps, so the column sorts by date
    // and not by plain text.
    columns << optionalTextColumn(texts.admissionsColApplied(), &Admission::appliedOn,
        {.compare = utils::byDateText([](const Admission& row) { return orEmpty(row.appliedOn); }),
            .hideOnCompact = true});

    Column status;
    status.header = texts.commonStatus();
    status.look = [](const Admission& row) { return statusCell(row.status); };
    status.text = [](const Admission& row) { return statusLabel(widgets::uiTexts(), row.status); };
    // Sorts by the translated label, so the order follows the interface language and not the order
    // of the enumerators. In English, "Admitted" comes before "Draft".
    status.compare = utils::byText([](const Admission& row) { return statusLabel(widgets::uiTexts(), row.status); });
    status.printTranslated = true;
    columns << status;

    widgets::PaginatedTable<Admission>::Fields fields;
    fields.rows = shown;
    fields.columns = std::move(columns);
    fields.onTap = [self](const Admission& row) {
        if (self)
            self->open(row);
    };
    fields.searchHint = texts.admissionsSearchHint();
    fields.printSpec = school::schoolPrintSpec(state::scopeFor(this), schoolId, texts.printDocApplications());
    // An existing table is updated in place, so the widget itself survives a change of rows,
    // filters or selection.
    if (m_table) {
        m_table->setFields(std::move(fields));
    } else {
        m_table = new widgets::PaginatedTable<Admission>(std::move(fields), m_data);
        m_table->setObjectName(u"admissionsTable"_s);
        m_dataLayout->addWidget(m_table);
    }
}

QWidget* AdmissionsPage::buildList(const QList<Admission>& rows, QWidget* parent)
{
    auto* list = new QWidget(parent);
    list->setObjectName(u"admissionsList"_s);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    bool first = true;
    for (const Admission& row : rows) {
        // The divider goes before each row but the first, so there is none at either end of the
        // list.
        if (!first)
            column->addWidget(widgets::makeDivider(list));
        first = false;
        // Only parts that are present are collected, so no separator is left hanging. A class and
        // a date without a previous school give "Class 1 · 2025-01-10".
        QStringList parts;
        if (row.appliedClassName && !row.appliedClassName->isEmpty())
            parts << *row.appliedClassName;
        if (row.previousSchool && !row.previousSchool->isEmpty())
            parts << *row.previousSchool;
        if (row.appliedOn && !row.appliedOn->isEmpty())
            parts << *row.appliedOn;
        // Stays null outside selection mode, and the tile is then made without a box.
        QCheckBox* box = nullptr;
        if (m_selectionMode) {
            box = new QCheckBox;
            box->setObjectName(u"admissionCheck"_s);
            box->setChecked(m_selected.contains(row.id));
            // A closed application keeps a box in the list, but one that cannot be clicked; the
            // table leaves its cell empty instead.
            box->setEnabled(isOpen(row.status));
            connect(box, &QCheckBox::clicked, this, [this, id = row.id] { toggle(id); });
        }
        const QPointer<AdmissionsPage> self(this);
        // A tap opens the application outside selection mode and picks it inside; on a closed
        // application it then does nothing. The mode is read at the time of the tap, while the row
        // is a copy taken now.
        auto* tile = new widgets::MobileListTile({row.fullName(), parts.join(u" · "_s), box, makeStatusChip(row.status),
                                                     [self, row] {
                                                         if (!self)
                                                             return;
                                                         if (!self->m_selectionMode)
                                                             self->open(row);
                                                         else if (isOpen(row.status))
                                                             self->toggle(row.id);
                                                     },
                                                     m_selectionMode && m_selected.contains(row.id)},
            list);
        tile->setObjectName(u"admissionRow"_s);
        tile->setProperty("applicationId", row.id);
        column->addWidget(tile);
    }
    return list;
}

void AdmissionsPage::newApplication()
{
    // Checked again at the click, since the form needs a school id and the button's visibility
    // only reflects the last refresh.
    if (!m_schoolId || !auth::canCreateAdmission(m_roles))
        return;
    async::run(showAdmissionForm(this, m_push, *m_schoolId), u"admissions"_s);
}

// Gathers what the detail view shows before opening it, and goes on to the form if the view ends
// with a wish to edit.
void AdmissionsPage::open(const Admission& application)
{
    if (!m_schoolId)
        return;
    // The values go in as parameters and not as captures. A coroutine copies its parameters into
    // its own frame, whereas captures live in the lambda object, which is gone once this statement
    // ends. The other coroutines in this class follow the same rule.
    async::run(
        [](QPointer<AdmissionsPage> self, Admission application, QString schoolId) -> QCoro::Task<> {
            state::ProviderScope& scope = state::scopeFor(self);
            // Read before the first wait; the shared pointer then keeps the repository alive even
            // if the provider moves on to another one.
            const auto repository = scope.read(admissionsRepositoryProvider);
            const QString printedBy = displayName(scope);
            const print::SchoolLetterhead letterhead = co_await school::readLetterhead(scope);
            QCoro::Task<l10n::DocumentLanguage> reading = l10n::readSchoolDocumentLanguage(schoolId);
            const l10n::DocumentLanguage language = co_await std::move(reading);
            std::optional<QString> studentCode;
            // The code is read only for an accepted application that is linked to a student;
            // otherwise the detail view gets an empty optional.
            if (application.status == AdmissionStatus::accepted && application.studentId) {
                QCoro::Task<std::optional<QString>> readingCode = readStudentCode(*application.studentId);
                studentCode = co_await std::move(readingCode);
            }
            // The page may have been closed during the reads above, and the detail view needs it
            // as its parent.
            if (!self)
                co_return;
            QCoro::Task<bool> showing = showAdmissionDetail(
                self, {application, language.issuable(), letterhead, printedBy, repository, studentCode});
            const bool edit = co_await std::move(showing);
            // The detail view offers Edit only for an application that is not accepted; checked again here.
            if (!edit || !self || application.status == AdmissionStatus::accepted)
                co_return;
            QCoro::Task<> editing = showAdmissionForm(self, self->m_push, schoolId, application);
            co_await std::move(editing);
        }(QPointer<AdmissionsPage>(this), application, *m_schoolId),
        u"admissions"_s);
}

void AdmissionsPage::admitSelected()
{
    // Worked out from the loaded rows as well as the selection, and fixed here: picking other rows
    // while the question is open does not change what is admitted.
    const QStringList ids = admittableIds(loaded(), m_selected);
    if (ids.isEmpty() || m_busy)
        return;
    async::run(
        [](QPointer<AdmissionsPage> self, QStringList ids) -> QCoro::Task<> {
            const widgets::UiTexts& texts = widgets::uiTexts();
            QCoro::Task<bool> asking = widgets::confirmAction(self, texts.admissionsBulkAdmitMessage(int(ids.size())),
                texts.admissionsBulkTitle(), {texts.admissionsAdmit(), false});
            const bool confirmed = co_await std::move(asking);
            if (!confirmed || !self)
                co_return;
            // Set only after the user has agreed, so backing out of the question leaves nothing to
            // undo. The refresh shows the spinner and locks the button.
            self->m_busy = true;
            self->refresh();
            const auto repository = state::scopeFor(self).read(admissionsRepositoryProvider);
            std::exception_ptr failure;
            QList<AdmitFailure> failures;
            // An exception is kept instead of handled on the spot, because the page has to be
            // tested and the busy flag cleared whichever way the run ends.
            try {
                QCoro::Task<QList<AdmitFailure>> admitting = repository->admitMany(ids);
                failures = co_await std::move(admitting);
            } catch (...) {
                failure = std::current_exception();
            }
            if (!self)
                co_return;
            self->m_busy = false;
            // Fetched again, as the interface language may have changed while the run was waiting.
            const widgets::UiTexts& now = widgets::uiTexts();
            if (failure) {
                // When the whole run fails, the selection and the mode stay as they are, so the
                // user can try again without picking the rows anew.
                self->refresh();
                widgets::showTransientMessage(self, errors::FriendlyError::from(failure, now).oneLine());
                co_return;
            }
            self->m_selected.clear();
            self->m_selectionMode = false;
            self->refresh();
            // Failures of single applications come back as a list and do not throw. With 10 ids
            // and 2 failures the message gets 8 and 2.
            widgets::showTransientMessage(
                self, now.admissionsBulkDone(int(ids.size() - failures.size()), int(failures.size())));
        }(QPointer<AdmissionsPage>(this), ids),
        u"admissions"_s);
}

void AdmissionsPage::printList()
{
    // Rows and filter state are taken at the click, so changes made while the language prompt is
    // open do not alter the printout.
    const QList<Admission> shown = filtered();
    const bool yearSet = m_filters.year.has_value();
    const bool levelSet = m_filters.level.has_value();
    async::run(
        [](QPointer<AdmissionsPage> self, QList<Admission> shown, bool yearSet, bool levelSet) -> QCoro::Task<> {
            state::ProviderScope& scope = state::scopeFor(self);
            const async::Completion<print::SchoolLetterhead> letterhead;
            // Started before the prompt and awaited after it, so the time the user spends choosing
            // a language also serves to read the letterhead.
            async::run(fillLetterhead(&scope, letterhead), u"letterhead"_s);
            const QString printedBy = displayName(scope);
            const DocumentCatalogue catalogue = co_await print::chooseDocumentL10n(self);
            if (!catalogue || !self)
                co_return;
            QList<Admission> kept;
            // The printed list holds accepted applications only, whatever is on screen: if 12 are
            // shown and 5 of them are accepted, it gets 5 rows.
            for (const Admission& application : shown) {
                if (application.status == AdmissionStatus::accepted)
                    kept.append(application);
            }
            QCoro::Task<QHash<QString, QString>> readingCodes = readStudentCodes(kept);
            const QHash<QString, QString> codes = co_await std::move(readingCodes);
            QStringList parts;
            // With a year or level filter set the shown rows share that value, so the first kept
            // row can name it for the subtitle. With no row kept there is nothing to read it from,
            // and first() must not be called on an empty list.
            if (yearSet && !kept.isEmpty())
                parts << kept.first().academicYear.value_or(QString());
            if (levelSet && !kept.isEmpty())
                parts << kept.first().levelName.value_or(QString());
            // A value missing from the row has left an empty string, which would otherwise put a
            // stray separator into the subtitle.
            parts.removeAll(QString());
            const QString subtitle = parts.join(u" · "_s);
            const print::SchoolLetterhead head = co_await letterhead;
            if (!self)
                co_return;
            // Captures everything by value, so making the document depends neither on the page nor
            // on this coroutine's local variables.
            const auto producer = [kept, catalogue, head, printedBy, codes, subtitle] {
                return admissionListPdf(kept, catalogue, head, printedBy, codes, subtitle);
            };
            QCoro::Task<> printing = printAdmissionDocument(self, producer);
            co_await std::move(printing);
        }(QPointer<AdmissionsPage>(this), shown, yearSet, levelSet),
        u"admissions"_s);
}

void AdmissionsPage::printBlank()
{
    // Takes the same steps as printList without the rows: start reading the letterhead, ask for
    // the language, then wait for the letterhead.
    async::run(
        [](QPointer<AdmissionsPage> self) -> QCoro::Task<> {
            state::ProviderScope& scope = state::scopeFor(self);
            const async::Completion<print::SchoolLetterhead> letterhead;
            async::run(fillLetterhead(&scope, letterhead), u"letterhead"_s);
            const QString printedBy = displayName(scope);
            const DocumentCatalogue catalogue = co_await print::chooseDocumentL10n(self);
            if (!catalogue || !self)
                co_return;
            const print::SchoolLetterhead head = co_await letterhead;
            // Tested a second time because waiting for the letterhead is another point at which
            // the page may have gone.
            if (!self)
                co_return;
            const auto producer = [catalogue, head, printedBy] { return admissionFormPdf(catalogue, head, printedBy); };
            QCoro::Task<> printing = printAdmissionDocument(self, producer);
            co_await std::move(printing);
        }(QPointer<AdmissionsPage>(this)),
        u"admissions"_s);
}

} // namespace quillora::admissions
