/*
 * Shows the results of one academia tab as analytics, mark sheet and report views, with filters,
 * print buttons and loading progress around them. The constructor builds the lasting frame; after
 * that, each change signalled by the model runs render(), which settles what is visible, remakes
 * the filters and then calls renderViews(). That last step is costly, so it is skipped while a
 * number summing up the outcome and the layout stays the same. Filter choices go back to the
 * model, and loading starts when the page is first shown.
 */
#include "features/broadsheets/presentation/master_academia_page.h"

#include "core/async/run.h"
#include "core/state/provider_scope.h"
#include "core/widgets/filter_picker.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/wrap_layout.h"
#include "features/broadsheets/presentation/academia_page_model.h"
#include "features/broadsheets/presentation/academia_source.h"
#include "features/broadsheets/presentation/academia_views.h"
#include "features/broadsheets/presentation/class_marksheet_pages.h"
#include "features/home/data/shell_preferences.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

using namespace Qt::StringLiterals;

namespace quillora::broadsheets {
namespace {

// The first two limits are compared with the width of the window, the last with the width of this
// page alone.
constexpr int masterPhoneWidth = 700;
constexpr int wideWidth = 1100;
constexpr int sideAreaWidth = 980;

QString tabName(AcademiaTab tab, const l10n::AppLocalizations& texts)
{
    switch (tab) {
    case AcademiaTab::classes:
        return texts.navAcademiaClass();
    case AcademiaTab::department:
        return texts.navAcademiaDepartment();
    case AcademiaTab::subclass:
        return texts.navAcademiaSubclass();
    case AcademiaTab::subjects:
        return texts.navAcademiaSubjects();
    }
    return {};
}

// Takes the holder's children away (deleted once the current event is done: one may be the sender).
void clear(QWidget* holder, const QWidget* keep = nullptr)
{
    // The search returns a list of its own, so taking children away inside the loop does not
    // disturb it.
    for (QWidget* child : holder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child == keep)
            continue;
        child->hide();
        // Losing its parent takes the child out of the holder and its layout at once, although the
        // deletion comes later. renderFilters() relies on this when it checks that the holder is
        // empty.
        child->setParent(nullptr);
        child->deleteLater();
    }
}

// A side button carries its tip as text; a header button shows the icon only and keeps its text
// empty, which the language change later uses to tell them apart.
QPushButton* printButton(const QString& icon, const QString& tip, const QString& name, bool side, QWidget* parent)
{
    auto* button = widgets::makeButton(
        side ? tip : QString(), side ? widgets::ButtonVariant::outlined : widgets::ButtonVariant::text, parent);
    widgets::setButtonIcon(button, icon);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setObjectName(name);
    return button;
}

} // namespace

// Without a given source the page uses the local one. The model is a child of the page and goes
// with it; timers that have the model as their context then no longer fire.
MasterAcademiaPage::MasterAcademiaPage(AcademiaTab tab, std::shared_ptr<const AcademiaSource> source, QWidget* parent)
    : QWidget(parent)
    , m_model(new AcademiaPageModel(tab, source ? std::move(source) : localAcademiaSource(this), this))
{
    setObjectName(u"masterAcademiaPage"_s);
    const l10n::AppLocalizations& texts = widgets::uiTexts();
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* main = new QWidget(this);
    auto* column = new QVBoxLayout(main);
    column->setContentsMargins(16, 16, 16, 8);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto* caption = widgets::makeLabel(texts.acTitle(), theme::TextStyle::labelMedium, main);
    widgets::setTone(caption, widgets::Tone::muted);
    titles->addWidget(caption);
    m_tabName = widgets::makeLabel(tabName(tab, texts), theme::TextStyle::titleLarge, main);
    m_tabName->setObjectName(u"ac-tab-name"_s);
    titles->addWidget(m_tabName);
    header->addLayout(titles, 1);
    m_fullWidthToggle = widgets::makeButton({}, widgets::ButtonVariant::text, main);
    m_fullWidthToggle->setObjectName(u"ac-full-width"_s);
    connect(m_fullWidthToggle, &QPushButton::clicked, this, [this] { toggleFullWidth(); });
    header->addWidget(m_fullWidthToggle);
    // One table feeds both the header and the side buttons. Its order must stay the same as that
    // of the tips in the language handler, which finds the buttons by index.
    const struct {
        AcPrint kind;
        QString icon;
        QString tip;
        QString name;
    } prints[] = {{AcPrint::analytics, u"insights"_s, texts.acPrintAnalytics(), u"ac-print-analytics"_s},
        {AcPrint::sheet, u"table_chart"_s, texts.acPrintSheet(), u"ac-print-sheet"_s},
        {AcPrint::report, u"print"_s, texts.acPrintReport(), u"ac-print-report"_s}};
    for (const auto& action : prints) {
        auto* button = printButton(action.icon, action.tip, action.name, false, main);
        // The kind is copied into the handler because the table is local to the constructor and
        // gone by the time of a click.
        connect(button, &QPushButton::clicked, this, [this, kind = action.kind] { print(kind); });
        header->addWidget(button);
        m_headerPrints.append(button);
    }
    column->addLayout(header);

    m_views = new QTabBar(main);
    m_views->setObjectName(u"ac-views"_s);
    m_views->setDrawBase(false);
    m_views->setExpanding(false);
    // The tab order is also the order of the view holders: 0 is analytics, 1 the sheet, 2 the
    // report. The tab bar's index goes unchanged to the stack, so the two must be reordered
    // together.
    m_views->addTab(texts.acTabAnalytics());
    m_views->addTab(texts.acTabSheet());
    m_views->addTab(texts.acTabReport());
    column->addWidget(m_views);

    m_inlineFilters = new QWidget(main);
    m_inlineFilters->setObjectName(u"ac-filters"_s);
    new widgets::WrapLayout(m_inlineFilters, 8, 8);
    m_inlineFilters->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_inlineFilters);

    m_progress = new QWidget(main);
    m_progress->setObjectName(u"ac-progress"_s);
    auto* progressRow = new QHBoxLayout(m_progress);
    progressRow->setContentsMargins(0, 0, 0, 0);
    progressRow->addWidget(new widgets::ProgressSpinner(14, 2, theme::ColorRole::primary, m_progress));
    m_progressText = widgets::makeLabel({}, theme::TextStyle::bodySmall, m_progress);
    m_progressText->setObjectName(u"ac-progress-text"_s);
    progressRow->addWidget(m_progressText, 1);
    column->addWidget(m_progress);

    m_stack = new QStackedWidget(main);
    for (QWidget*& holder : m_viewHolders) {
        holder = new QWidget(m_stack);
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        m_stack->addWidget(holder);
    }
    m_viewHolders[0]->setObjectName(u"ac-view-analytics"_s);
    m_viewHolders[1]->setObjectName(u"ac-view-sheet"_s);
    m_viewHolders[2]->setObjectName(u"ac-view-report"_s);
    // The mark sheet pages are made once and live as long as the page, unlike the other views, so
    // the highlighted cell survives a rebuild.
    m_pages = new ClassMarksheetPages(m_viewHolders[1]);
    m_pages->hide();
    connect(m_views, &QTabBar::currentChanged, m_stack, &QStackedWidget::setCurrentIndex);
    column->addWidget(m_stack, 1);

    m_noAccess = widgets::makeLabel(texts.acNoAccess(), theme::TextStyle::bodyLarge, main);
    m_noAccess->setObjectName(u"ac-no-access"_s);
    m_noAccess->setAlignment(Qt::AlignCenter);
    // Shares the stretch with the stack above, but render() shows just one of the two, and that
    // one fills the space.
    column->addWidget(m_noAccess, 1);
    root->addWidget(main, 1);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setProperty("divider", false);
    divider->setStyleSheet(u"color: palette(mid);"_s);
    m_divider = divider;
    root->addWidget(m_divider);

    // The side panel scrolls when its filters, figures and buttons are taller than the window.
    auto* sideArea = new QScrollArea(this);
    sideArea->setObjectName(u"ac-side-panel"_s);
    sideArea->setFrameShape(QFrame::NoFrame);
    sideArea->setWidgetResizable(true);
    sideArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sideArea->setFixedWidth(300);
    auto* sideContent = new QWidget;
    sideArea->setWidget(sideContent);
    m_side = sideArea;
    auto* side = new QVBoxLayout(sideContent);
    side->setContentsMargins(12, 16, 12, 16);
    side->setSpacing(12);
    QLabel* filtersTitle = widgets::makeLabel(texts.acFilters(), theme::TextStyle::titleSmall, sideContent);
    side->addWidget(filtersTitle);
    m_sideFilters = new QWidget(sideContent);
    new widgets::WrapLayout(m_sideFilters, 8, 8);
    m_sideFilters->layout()->setContentsMargins(0, 0, 0, 0);
    side->addWidget(m_sideFilters);
    m_sideTiles = new QWidget(sideContent);
    auto* tilesColumn = new QVBoxLayout(m_sideTiles);
    tilesColumn->setContentsMargins(0, 0, 0, 0);
    side->addWidget(m_sideTiles);
    side->addWidget(widgets::makeDivider(sideContent));
    for (const auto& action : prints) {
        // The suffix keeps the object names apart, as in ac-print-sheet and ac-print-sheet-side.
        auto* button = printButton(action.icon, action.tip, action.name + u"-side"_s, true, sideContent);
        connect(button, &QPushButton::clicked, this, [this, kind = action.kind] { print(kind); });
        side->addWidget(button);
        m_sidePrints.append(button);
    }
    side->addStretch(1);
    root->addWidget(m_side);

    connect(m_model, &AcademiaPageModel::changed, this, [this] { render(); });
    // This has to come after all widgets are built, since render() touches nearly every one of
    // them.
    render();
    // The page's own texts, then its views, in each new interface language.
    widgets::followLanguage(this, [this, caption, filtersTitle, tab, first = true]() mutable {
        // The first call does nothing, because the texts have just been set and rendered above.
        if (std::exchange(first, false))
            return;
        const l10n::AppLocalizations& now = widgets::uiTexts();
        caption->setText(now.acTitle());
        m_tabName->setText(tabName(tab, now));
        filtersTitle->setText(now.acFilters());
        m_noAccess->setText(now.acNoAccess());
        const QString tips[] = {now.acPrintAnalytics(), now.acPrintSheet(), now.acPrintReport()};
        for (qsizetype i = 0; i < 3; ++i) {
            for (QPushButton* button : {m_headerPrints.value(i), m_sidePrints.value(i)}) {
                if (!button)
                    continue;
                button->setToolTip(tips[i]);
                button->setAccessibleName(tips[i]);
                // Only buttons that already have text get the new one; the header's stay icons.
                if (!button->text().isEmpty())
                    button->setText(tips[i]);
            }
        }
        const QString views[] = {now.acTabAnalytics(), now.acTabSheet(), now.acTabReport()};
        for (int i = 0; i < 3; ++i)
            m_views->setTabText(i, views[i]);
        // The views are made again: their words and figures are the new language's.
        m_shownGeneration = -1;
        render();
    });
}

MasterAcademiaPage::~MasterAcademiaPage()
{
    // The side navigation comes back when the page goes while the sheet had the whole window.
    if (m_fullWidth && m_started) {
        state::ProviderScope& scope = state::scopeFor(this);
        // Clearing the request first means the value set next differs from the one held, even if
        // the same request was made before.
        home::sidebarFoldRequest.set(scope, std::nullopt);
        home::sidebarFoldRequest.set(scope, false);
    }
}

bool MasterAcademiaPage::sideLayout() const
{
    // Full width rules out the side panel however wide the page is; the filters then move above
    // the views.
    return width() >= sideAreaWidth && !m_fullWidth;
}

void MasterAcademiaPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    // Set once and never cleared, so showing the page again does not load it again. The start
    // itself waits for the event loop, after this show event has been handled.
    m_started = true;
    QTimer::singleShot(0, m_model, [model = m_model] { model->start(); });
}

void MasterAcademiaPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool side = sideLayout();
    const bool phone = window()->width() < masterPhoneWidth;
    // Renders only when a width limit may have been crossed, not on every pixel. The tab bar's
    // scroll buttons serve as the memory of the phone layout, since render() sets them by the same
    // test. While there is no scope, a wide page keeps its panel hidden and so renders on each
    // resize.
    if (side != m_side->isVisible() || m_fullWidthToggle->isVisible() != (window()->width() >= wideWidth)
        || phone != m_views->usesScrollButtons())
        render();
}

void MasterAcademiaPage::toggleFullWidth()
{
    m_fullWidth = !m_fullWidth;
    state::ProviderScope& scope = state::scopeFor(this);
    home::sidebarFoldRequest.set(scope, std::nullopt);
    home::sidebarFoldRequest.set(scope, m_fullWidth);
    // Forces the views to be remade. Full width is not part of the number renderViews() compares,
    // which would stay the same where the page was too narrow for the side panel anyway.
    m_shownGeneration = -1;
    render();
}

void MasterAcademiaPage::print(AcPrint kind)
{
    async::run(printAcademia(this, m_model, kind), u"results print"_s);
}

void MasterAcademiaPage::render()
{
    const l10n::AppLocalizations& texts = widgets::uiTexts();
    const bool side = sideLayout();
    const bool wide = window()->width() >= wideWidth;
    const bool allowed = m_model->tabAllowed();
    const bool rows = m_model->hasRows();
    m_views->setUsesScrollButtons(window()->width() < masterPhoneWidth);

    m_fullWidthToggle->setVisible(wide && allowed);
    widgets::setButtonIcon(m_fullWidthToggle, m_fullWidth ? u"close_fullscreen"_s : u"open_in_full"_s);
    m_fullWidthToggle->setToolTip(m_fullWidth ? texts.acExitFullWidth() : texts.acFullWidth());
    m_fullWidthToggle->setAccessibleName(m_fullWidthToggle->toolTip());
    for (QPushButton* button : std::as_const(m_headerPrints)) {
        // This is the exact opposite of the side panel's condition below, so the print buttons
        // appear either in the header or in the panel, not in both.
        button->setVisible(!side || !allowed || !m_model->scope());
        button->setEnabled(rows);
    }
    for (QPushButton* button : std::as_const(m_sidePrints))
        button->setEnabled(rows);

    m_noAccess->setVisible(!allowed);
    m_views->setVisible(allowed);
    m_stack->setVisible(allowed);
    // The panel's visibility is decided before the divider, the inline filters, the tiles and the
    // views, which all ask for it. They use isVisibleTo(this) because isVisible() would be false
    // for as long as the page itself is not shown, as in the constructor's first render.
    m_side->setVisible(allowed && side && m_model->scope());
    m_divider->setVisible(m_side->isVisibleTo(this));
    m_inlineFilters->setVisible(allowed && !m_side->isVisibleTo(this) && m_model->scope());

    // Both places are emptied, since the filters may have moved from one to the other with the
    // width.
    clear(m_inlineFilters);
    clear(m_sideFilters);
    // renderFilters() reads the scope without checking it, so it must not run before there is one.
    if (m_model->scope())
        renderFilters();

    m_progress->setVisible(m_model->loading());
    m_progressText->setText(widgets::uiTexts().acLoading(m_model->done(), m_model->total()));

    clear(m_sideTiles);
    // Having rows must imply having a result, which is read here directly.
    if (rows && m_side->isVisibleTo(this)) {
        m_sideTiles->layout()->addWidget(widgets::makeDivider(m_sideTiles));
        m_sideTiles->layout()->addWidget(makeSummaryTiles(m_model->result()->sheet, true, m_sideTiles));
    }
    renderViews();
}

void MasterAcademiaPage::renderFilters()
{
    QWidget* holder = m_side->isVisibleTo(this) ? m_sideFilters : m_inlineFilters;
    // Guards against a second set of pickers. When called from render() the holder has just been
    // emptied, so the filters are made anew.
    if (!holder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty())
        return;
    const l10n::AppLocalizations& texts = widgets::uiTexts();
    const AcademiaScope& scope = *m_model->scope();
    const AcademiaTab tab = m_model->tab();
    using Option = widgets::PickerOption<QString>;
    // Filters that may stay open pass a text for that state, such as the whole year or all levels;
    // those without such a state, like the year, pass none.
    const auto add = [this, holder](const QString& name, std::optional<QString> placeholder, const QString& label,
                         QList<Option> options, AcademiaFilter filter) {
        auto* picker = new widgets::FilterPicker<QString>(
            std::move(placeholder), label, std::move(options),
            [this, filter](const std::optional<QString>& value) {
                // Applied after the menu has closed: the choice rebuilds the filters.
                QTimer::singleShot(0, m_model, [model = m_model, filter, value] { model->choose(filter, value); });
            },
            m_model->selection(filter), {}, holder);
        picker->setObjectName(name);
        holder->layout()->addWidget(picker);
    };

    QList<Option> years;
    if (m_model->calendar())
        for (const CalendarYear& year : m_model->calendar()->years)
            years.append({year.id, year.label, {}, {}});
    add(u"ac-year"_s, std::nullopt, texts.acYear(), years, AcademiaFilter::year);

    QList<Option> terms;
    if (const CalendarYear* year = m_model->year())
        for (const CalendarTerm& term : year->terms)
            terms.append({term.id, term.name, {}, {}});
    // Added even when no year is chosen, with an empty list of terms.
    add(u"ac-term"_s, texts.acWholeYear(), texts.acTerm(), terms, AcademiaFilter::term);

    // Sequences belong to a term, so this filter is present only while one is chosen.
    if (const CalendarTerm* term = m_model->term()) {
        QList<Option> sequences;
        for (const CalendarSequence& sequence : term->sequences)
            sequences.append({sequence.id, sequence.name, {}, {}});
        add(u"ac-sequence"_s, texts.acWholeTerm(), texts.acSequence(), sequences, AcademiaFilter::sequence);
    }
    if (tab == AcademiaTab::department) {
        QList<Option> departments;
        for (const ScopeDepartment& department : scope.departmentsFor(tab))
            departments.append({department.id, department.name, {}, {}});
        add(u"ac-department"_s, std::nullopt, texts.acDepartment(), departments, AcademiaFilter::department);
    }
    if (tab == AcademiaTab::subjects) {
        QList<Option> subjects;
        for (const ScopeSubject& subject : scope.subjectsFor(tab))
            subjects.append({subject.id, subject.name, {}, {}});
        add(u"ac-subject"_s, std::nullopt, texts.acSubject(), subjects, AcademiaFilter::subject);
    }
    // The subclass tab has no level filter, and its class filter below offers no entry for all
    // classes.
    if (tab != AcademiaTab::subclass) {
        QList<Option> levels;
        for (const AcademiaLevel& level : m_model->levels())
            levels.append({level.id, level.name, {}, {}});
        add(u"ac-level"_s, texts.acAllLevels(), texts.acLevel(), levels, AcademiaFilter::level);
    }
    QList<Option> classes;
    for (const ScopeClass& klass : m_model->classChoices())
        classes.append({klass.id, klass.name, {}, {}});
    add(u"ac-class"_s, tab == AcademiaTab::subclass ? std::nullopt : std::optional(texts.acAllClasses()),
        texts.acClass(), classes, AcademiaFilter::klass);
}

void MasterAcademiaPage::renderViews()
{
    const bool phone = window()->width() < masterPhoneWidth;
    const bool side = m_side->isVisibleTo(this);
    // Packs all that the views depend on into one number, each flag in a bit of its own so that no
    // two combinations meet. Outcome 3 on a phone showing the list gives 24 + 4 + 1 = 29;
    // switching back to the pages gives 28 and so a rebuild.
    const int shown = m_model->outcomes() * 8 + (phone ? 4 : 0) + (side ? 2 : 0) + (m_asList ? 1 : 0);
    // Until the first result arrives the views are remade on every render, even if the number is
    // unchanged.
    const bool stillLoading = m_model->loading() && !m_model->result();
    if (shown == m_shownGeneration && !stillLoading)
        return;
    m_shownGeneration = shown;
    const l10n::AppLocalizations& texts = widgets::uiTexts();
    const SheetHeading heading = m_model->heading(texts);

    for (int view = 0; view < 3; ++view) {
        QWidget* holder = m_viewHolders[view];
        // The pages are spared here; the other two holders do not contain them, so there
        // everything goes.
        clear(holder, m_pages);
        // Hidden up front so that an error, a spinner or the list does not share the holder with
        // an old sheet. Only the branch that fills the pages shows them again.
        if (view == 1)
            m_pages->setVisible(false);
        QWidget* body = nullptr;
        // The cases are tried in order: an error hides even an existing result, then a missing
        // result shows the spinner, then come the rows. A result without rows says so only once
        // loading is over; until then the holder stays empty.
        if (m_model->error()) {
            auto* label = widgets::makeLabel(*m_model->error(), theme::TextStyle::bodyMedium, holder);
            widgets::setTone(label, widgets::Tone::error);
            label->setAlignment(Qt::AlignCenter);
            label->setWordWrap(true);
            label->setObjectName(u"ac-error"_s);
            body = label;
        } else if (!m_model->result()) {
            auto* spinner = new QWidget(holder);
            auto* centre = new QHBoxLayout(spinner);
            centre->addWidget(
                new widgets::ProgressSpinner(28, 3, theme::ColorRole::primary, spinner), 0, Qt::AlignCenter);
            body = spinner;
        } else if (m_model->hasRows()) {
            const Broadsheet& sheet = m_model->result()->sheet;
            if (view == 0) {
                // The first argument tells the view that there is no side panel, which is where
                // render() puts the summary tiles otherwise.
                body = makeAnalyticsView(!side, sheet, heading, phone, holder);
            } else if (view == 2) {
                // The report asks for a heading of its own instead of the one shared by the other
                // two views.
                body = makeReportView(sheet, m_model->heading(texts, true), phone, holder);
            } else if (phone && m_asList) {
                // The list choice counts on a phone only; in a wider window the pages are shown
                // and the choice is kept for later.
                body = makeSheetList(
                    sheet, heading,
                    [this] {
                        m_asList = false;
                        // The rebuild waits for the event loop, because it takes away the very
                        // list whose handler is running. No reset of the shown number is needed,
                        // as the list flag is part of it.
                        QTimer::singleShot(0, this, [this] { render(); });
                    },
                    holder);
            } else {
                if (phone) {
                    auto* list = widgets::makeButton(texts.acShowList(), widgets::ButtonVariant::text, holder);
                    list->setObjectName(u"ac-as-list"_s);
                    connect(list, &QPushButton::clicked, this, [this] {
                        m_asList = true;
                        QTimer::singleShot(0, this, [this] { render(); });
                    });
                    holder->layout()->addWidget(list);
                    holder->layout()->setAlignment(list, Qt::AlignRight);
                }
                m_pages->setSheet(sheet, heading);
                m_pages->setVisible(true);
                // The pages are still in the layout from the last time, so they are taken out and
                // added again to land below a newly made list button.
                holder->layout()->removeWidget(m_pages);
                holder->layout()->addWidget(m_pages);
                // The pages are already placed, so the common step at the end of the loop is
                // passed over.
                continue;
            }
        } else if (!m_model->loading()) {
            auto* label = widgets::makeLabel(texts.acNothing(), theme::TextStyle::bodyMedium, holder);
            label->setAlignment(Qt::AlignCenter);
            label->setObjectName(u"ac-nothing"_s);
            body = label;
        }
        if (body)
            holder->layout()->addWidget(body);
    }
}

} // namespace quillora::broadsheets
