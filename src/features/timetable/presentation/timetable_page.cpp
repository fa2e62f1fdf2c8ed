/*
 * Shows one week of lessons and lets those who may edit it change cells, add lessons, fill the
 * week or open the engine page. TimetablePageState holds all the data; render() throws the whole
 * body away and builds it again from that state on each `changed`, on a new language and when the
 * width crosses a layout limit. The controls call the state, whose `changed` leads back to
 * render(), so widgets keep no data of their own. startOnce() chooses what to load: a given class,
 * or the signed-in person's school and roles. Callbacks and coroutines that can outlive the page
 * hold it through a QPointer.
 */
#include "features/timetable/presentation/timetable_page.h"

#include "core/adaptive/adaptive_screen.h"
#include "core/async/run.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/filter_picker.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/page_column.h"
#include "core/widgets/page_header.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/timetable_grid.h"
#include "core/widgets/wrap_layout.h"
#include "data/local/power_sync_db.h"
#include "features/auth/presentation/current_person.h"
#include "features/school/presentation/school_print.h"
#include "features/timetable/presentation/conflict_banner.h"
#include "features/timetable/presentation/lesson_sheets.h"
#include "features/timetable/presentation/timetable_admin_page.h"
#include "features/timetable/presentation/timetable_print.h"

#include <QButtonGroup>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

using namespace Qt::StringLiterals;

namespace quillora::timetable {

namespace {

// Below this width, so at 599 but not at 600, segments and the lower print button take the full
// width. The choice between day view and grid does not depend on it but on
// AdaptiveScreen::isMobile().
constexpr int kCompactWidth = 600;

QString scopeLabel(Scope scope, Viewer viewer)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    switch (scope) {
    case Scope::byClass:
        // The viewer matters for this scope only: a teacher is offered the classes taught, others
        // a choice by class.
        return viewer == Viewer::teacher ? texts.timetableScopeClassITeach() : texts.timetableScopeByClass();
    case Scope::byTeacher:
        return texts.timetableScopeByTeacher();
    case Scope::mySchedule:
        return texts.timetableScopeMySchedule();
    case Scope::myClass:
        return texts.timetableScopeMyClass();
    }
    // Reached only by a value that is none of the cases above.
    return {};
}

// Object names for the segments; unlike scopeLabel() they do not change with the language.
QString scopeName(Scope scope)
{
    switch (scope) {
    case Scope::byClass:
        return u"timetableScopeByClass"_s;
    case Scope::byTeacher:
        return u"timetableScopeByTeacher"_s;
    case Scope::mySchedule:
        return u"timetableScopeMySchedule"_s;
    case Scope::myClass:
        return u"timetableScopeMyClass"_s;
    }
    return {};
}

// A row of checkable buttons of which one is chosen.
QWidget* segments(const QList<std::pair<QString, QString>>& labelsAndNames, int chosen,
    const std::function<void(int)>& choose, bool fullWidth, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* group = new QButtonGroup(box);
    // Exclusive, so clicking the chosen segment again cannot leave the row with none chosen.
    group->setExclusive(true);
    for (int i = 0; i < labelsAndNames.size(); ++i) {
        auto* segment = widgets::makeButton(labelsAndNames[i].first, widgets::ButtonVariant::outlined, box);
        segment->setObjectName(labelsAndNames[i].second);
        // Drawn as a segment, so that the chosen one shows as chosen.
        const qsizetype last = labelsAndNames.size() - 1;
        // The first position is tested before the last: two labels give first and last, three give
        // first, middle and last, and a single one counts as first.
        segment->setProperty("segment", i == 0 ? u"first"_s : i == last ? u"last"_s : u"middle"_s);
        segment->setCheckable(true);
        segment->setChecked(i == chosen);
        group->addButton(segment);
        // `clicked` and not `toggled`: setChecked() above and the unticking of the previous
        // segment do not call `choose`, only a press does. Pressing the segment already chosen
        // calls it again with the same index.
        QObject::connect(segment, &QPushButton::clicked, box, [choose, i] { choose(i); });
        row->addWidget(segment, fullWidth ? 1 : 0);
    }
    // Without full width the segments keep their own size, and the stretch holds them at the
    // leading edge.
    if (!fullWidth)
        row->addStretch(1);
    return box;
}

QWidget* note(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = widgets::makeLabel(text, theme::TextStyle::bodyMedium, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setContentsMargins(24, 32, 24, 32);
    widgets::setTone(label, widgets::Tone::muted);
    return label;
}

// Makes both print buttons, the one in the header and the one under the week; connecting them is
// left to the caller.
QPushButton* printButton(bool enabled, const QString& name, QWidget* parent)
{
    auto* button = widgets::makeButton(&widgets::UiTexts::timetablePrint, widgets::ButtonVariant::outlined, parent);
    button->setObjectName(name);
    widgets::setButtonIcon(button, u"print"_s);
    button->setEnabled(enabled);
    return button;
}

QPushButton* iconAction(const QString& icon, const QString& tooltip, const QString& name, QWidget* parent)
{
    auto* button = widgets::makeButton(QString(), widgets::ButtonVariant::outlined, parent);
    button->setObjectName(name);
    widgets::setButtonIcon(button, icon);
    button->setToolTip(tooltip);
    // The button has no text, so the tooltip also serves as its name for screen readers.
    button->setAccessibleName(tooltip);
    // Read once, when the button is made; a database that becomes ready later shows only at the
    // next render.
    button->setEnabled(local::powerSyncReady);
    return button;
}

} // namespace

// Without a given class the page follows the signed-in person; see startOnce().
TimetablePage::TimetablePage(Push push, QWidget* parent)
    : TimetablePage(std::move(push), std::nullopt, parent)
{
}

// Wrapping the class in an optional selects the common constructor below, which keeps it in
// m_shown for the life of the page.
TimetablePage::TimetablePage(Push push, ShownClass shown, QWidget* parent)
    : TimetablePage(std::move(push), std::optional(std::move(shown)), parent)
{
}

TimetablePage::TimetablePage(Push push, std::optional<ShownClass> shown, QWidget* parent)
    : QWidget(parent)
    , m_push(std::move(push))
    , m_shown(std::move(shown))
    , m_state(new TimetablePageState(this))
{
    setObjectName(u"timetablePage"_s);
    m_column = widgets::fillWithPageColumn(this, 1600);
    m_column->setContentsMargins(24, 24, 24, 24);
    m_column->setSpacing(16);
    // The stretch stays last: render() inserts each new body at index 0, above it, so a short page
    // keeps to the top.
    m_column->addStretch(1);
    connect(m_state, &TimetablePageState::changed, this, &TimetablePage::render);
    connect(m_state, &TimetablePageState::notice, this,
        [this](const QString& text) { widgets::showTransientMessage(this, text); });
    connect(m_state, &TimetablePageState::failure, this,
        [this](const QString& text) { widgets::showErrorMessage(this, text); });
    // Drawn now and again in each new interface language.
    widgets::followLanguage(this, [this] { render(); });
    // Posted, so that it runs only after whoever creates the page has had the chance to put it in
    // its place. The first render has happened by then, from the untouched state.
    QTimer::singleShot(0, this, [this] { startOnce(); });
}

// The sign-in state is read once: the school and roles at once, the person row once it is known; a device that
// has just signed in may learn the person only after the page has opened, and then starts it again.
void TimetablePage::startOnce()
{
    // A given class brings its own school and edit right, so neither the sign-in state nor the
    // person is looked at.
    if (m_shown) {
        async::run(
            m_state->startForClass(m_shown->schoolId, m_shown->shownClass, m_shown->canEdit), u"timetable page"_s);
        return;
    }
    state::ProviderScope& scope = state::scopeFor(this);
    const std::optional<QString> schoolId = scope.read(auth::activeSchoolIdProvider);
    // Without a school there is nobody to wait for: the state is started empty, and render() then
    // shows the note about the missing school.
    if (!schoolId) {
        async::run(m_state->start(std::nullopt), u"timetable page"_s);
        return;
    }
    const QStringList roles = scope.read(auth::activeRolesProvider);
    // The person the page was last started for, once started.
    auto startedFor = std::make_shared<std::optional<std::optional<QString>>>();
    // The outer optional of startedFor tells whether the page has been started at all, the inner
    // one for whom. It is shared because the callback runs again for each new value and has to
    // remember the last start.
    state::watch(this, auth::currentPersonIdProvider,
        [this, startedFor, schoolId, roles](const state::AsyncValue<std::optional<QString>>& person) {
            // While the person is still being looked up nothing starts, so the page does not first
            // load as if there were nobody.
            if (person.isLoading())
                return;
            // A failed lookup is treated like having no person row: the page still starts, with
            // school and roles.
            const std::optional<QString> personId = person.hasValue() ? person.value() : std::nullopt;
            // Starts the first time in any case, and later only for a different, known person.
            // With the values none, A, A, none, B it starts for none, A and B; the repeated A and
            // the later none change nothing.
            if (*startedFor && (**startedFor == personId || !personId))
                return;
            *startedFor = personId;
            async::run(m_state->start(TimetableUser {*schoolId, roles, personId}), u"timetable page"_s);
        });
}

TimetablePage::~TimetablePage() = default;

void TimetablePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A render rebuilds everything, so it is done only when a limit is crossed. Both members hold
    // what the last render used, and both are compared because either can change without the
    // other.
    const bool compact = width() < kCompactWidth;
    const bool mobile = adaptive::AdaptiveScreen::isMobile(this);
    if (compact != m_compact || mobile != m_mobile)
        render();
}

void TimetablePage::render()
{
    // The old body goes first, and m_body points to the new one before any early return below, so
    // that the next call always finds the body to retire.
    widgets::retireWidget(m_body);
    // Recorded before anything is built, since makeControls(), makeWeek() and the footer read
    // them.
    m_compact = width() < kCompactWidth;
    m_mobile = adaptive::AdaptiveScreen::isMobile(this);
    auto* body = new QWidget(m_column->parentWidget());
    body->setObjectName(u"timetableBody"_s);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    m_body = body;
    m_column->insertWidget(0, body);
    const TimetablePageState& state = *m_state;
    // A missing school is believed only once loading has ended; until then the page shows its
    // header and a spinner.
    if (!state.loading() && !state.hasSchool()) {
        column->addWidget(note(widgets::uiTexts().timetableNoActiveSchool(), u"timetableNoSchool"_s, body));
        return;
    }
    column->addWidget(makeHeader(body));
    // Conflicts are for those who can edit, and the banner stands before the loading check, so it
    // stays in view while a week is being loaded.
    if (state.canEdit() && !state.conflicts().isEmpty())
        column->addWidget(new ConflictBanner(state.conflicts(), body));
    if (state.loading()) {
        auto* spinner = new widgets::ProgressSpinner(28, 3, theme::ColorRole::primary, body);
        spinner->setObjectName(u"timetableLoading"_s);
        column->addWidget(spinner, 0, Qt::AlignHCenter);
        return;
    }
    column->addWidget(makeControls(body));
    if (state.editsClass()) {
        auto* hint = widgets::makeLabel(&widgets::UiTexts::timetableTapCellHint, theme::TextStyle::bodySmall, body);
        hint->setObjectName(u"timetableTapHint"_s);
        hint->setWordWrap(true);
        widgets::setTone(hint, widgets::Tone::muted);
        column->addWidget(hint);
    }
    column->addWidget(makeWeek(body));
    // A second print button below a week that has lessons. In the compact layout it gets no
    // alignment, which lets it fill the width; otherwise it keeps its own size at the right.
    if (!state.cells().isEmpty()) {
        auto* again = printButton(true, u"timetablePrintFooter"_s, body);
        connect(again, &QPushButton::clicked, this, &TimetablePage::printTimetable);
        column->addWidget(again, 0, m_compact ? Qt::Alignment() : Qt::AlignRight);
    }
}

QWidget* TimetablePage::makeHeader(QWidget* parent)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    const TimetablePageState& state = *m_state;
    QList<QWidget*> actions;
    // Always present, but disabled without lessons; the buttons for editing are left out
    // altogether for those who cannot edit.
    auto* print = printButton(!state.cells().isEmpty(), u"timetablePrint"_s, parent);
    connect(print, &QPushButton::clicked, this, &TimetablePage::printTimetable);
    actions << print;
    if (state.canEdit()) {
        // Filling and adding need a class to work on, so they also ask for editsClass(), while the
        // engine button needs only the right to edit.
        if (state.editsClass()) {
            auto* fill
                = iconAction(u"auto_fix_high"_s, texts.timetableAutoFillTooltip(), u"timetableAutoFill"_s, parent);
            connect(fill, &QPushButton::clicked, this, &TimetablePage::autoFill);
            auto* add = iconAction(u"add"_s, texts.timetableAddPeriod(), u"timetableAdd"_s, parent);
            connect(add, &QPushButton::clicked, this, &TimetablePage::addLesson);
            actions << fill << add;
        }
        // "&" would mark a mnemonic: doubled, it shows as itself.
        auto* admin = widgets::makeButton(
            texts.timetableAdjustRegenerate().replace(u'&', u"&&"_s), widgets::ButtonVariant::filled, parent);
        admin->setObjectName(u"timetableAdjust"_s);
        widgets::setButtonIcon(admin, u"tune"_s);
        admin->setEnabled(local::powerSyncReady);
        connect(admin, &QPushButton::clicked, this, &TimetablePage::openAdmin);
        actions << admin;
    }
    // On a class's page the week is that class's, under the page's own title.
    const widgets::PageHeader::Fields heading = m_shown
        ? widgets::PageHeader::Fields {texts.navTimetable(), m_shown->shownClass.name, u"calendar_month"_s, {}}
        : widgets::PageHeader::Fields {
            texts.timetableSectionOperations(), texts.navTimetable(), u"calendar_month"_s, {}};
    auto* header = new widgets::PageHeader(heading, actions, parent);
    header->setObjectName(u"timetableHeader"_s);
    return header;
}

QWidget* TimetablePage::makeControls(QWidget* parent)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    const TimetablePageState& state = *m_state;
    auto* box = new QWidget(parent);
    box->setObjectName(u"timetableControls"_s);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const QList<Scope> scopes = state.scopes();
    // A viewer with a single scope has nothing to choose, so the row of segments is left out.
    if (scopes.size() >= 2) {
        QList<std::pair<QString, QString>> labels;
        for (const Scope scope : scopes)
            labels.append({scopeLabel(scope, state.viewer()), scopeName(scope)});
        QPointer<TimetablePage> self(this);
        // The callback keeps its own copy of the scopes, so an index still means the label it was
        // made for, even if the state's list has changed by the time of the click.
        column->addWidget(segments(
            labels, int(scopes.indexOf(state.scope())),
            [self, scopes](int index) {
                if (self)
                    async::run(self->m_state->chooseScope(scopes[index]), u"timetable page"_s);
            },
            m_compact, box));
    }
    auto* row = new widgets::WrapLayout;
    column->addLayout(row);
    QPointer<TimetablePage> self(this);
    // The class picker belongs to the class scope and is left out when the class is fixed.
    if (state.scope() == Scope::byClass && !state.classFixed()) {
        QList<widgets::PickerOption<QString>> options;
        for (const NamedRow& named : state.classes())
            options.append({named.id, named.name, {}, {}});
        auto* picker = new widgets::FilterPicker<QString>(
            std::nullopt, texts.timetableClass(), options,
            [self](const std::optional<QString>& id) {
                if (self && id)
                    async::run(self->m_state->chooseClass(*id), u"timetable page"_s);
            },
            state.classId(), u"class"_s, box);
        picker->setObjectName(u"timetableClassPicker"_s);
        row->addWidget(picker);
    }
    if (state.scope() == Scope::byTeacher) {
        QList<widgets::PickerOption<QString>> options;
        for (const NamedRow& named : state.teachers())
            options.append({named.id, named.name, {}, {}});
        auto* picker = new widgets::FilterPicker<QString>(
            std::nullopt, texts.timetableTeacher(), options,
            [self](const std::optional<QString>& id) {
                if (self && id)
                    async::run(self->m_state->chooseTeacher(*id), u"timetable page"_s);
            },
            state.teacherId(), u"person"_s, box);
        picker->setObjectName(u"timetableTeacherPicker"_s);
        row->addWidget(picker);
    }
    // Student and teacher view differ only for a class's week, so the toggle waits until a class
    // is known. Index 0 is the student view and 1 the teacher view, both in the picture and in the
    // callback.
    if (isClassScope(state.scope()) && state.classId()) {
        auto* toggle = segments(
            {{texts.timetableStudentView(), u"timetableStudentView"_s},
                {texts.timetableTeacherView(), u"timetableTeacherView"_s}},
            state.teacherView() ? 1 : 0,
            [self](int index) {
                if (self)
                    async::run(self->m_state->chooseTeacherView(index == 1), u"timetable page"_s);
            },
            m_compact, box);
        toggle->setObjectName(u"timetableViewToggle"_s);
        // In the compact layout the toggle takes a full-width line of its own; otherwise it shares
        // the wrapping row with the picker.
        if (m_compact)
            column->addWidget(toggle);
        else
            row->addWidget(toggle);
    }
    return box;
}

QWidget* TimetablePage::makeWeek(QWidget* parent)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    const TimetablePageState& state = *m_state;
    // The two special notes come before the check for an empty week: with no linked class or no
    // chosen teacher there may be no lessons either, and the general text would then hide the real
    // reason.
    if (state.viewer() == Viewer::student && !state.classId())
        return note(texts.timetableStudentNotLinked(), u"timetableStudentNote"_s, parent);
    if (state.scope() == Scope::byTeacher && !state.teacherId())
        return note(texts.timetablePickTeacherHint(), u"timetablePickTeacher"_s, parent);
    if (state.cells().isEmpty()) {
        auto* box = new QWidget(parent);
        box->setObjectName(u"timetableEmpty"_s);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(24, 32, 24, 32);
        column->setSpacing(8);
        column->addWidget(new widgets::IconView(u"calendar_today"_s, 40, theme::ColorRole::onSurfaceVariant, box), 0,
            Qt::AlignHCenter);
        column->addWidget(note(texts.timetableEmptyState(), u"timetableEmptyText"_s, box));
        return box;
    }
    // Stays empty unless a class can be edited, and is handed to the view in either case, so both
    // views take the same route for reading and for editing.
    widgets::TimetableCellAction action;
    if (state.editsClass()) {
        QPointer<TimetablePage> self(this);
        action = [self](int day, int period) {
            if (self)
                self->editCell(day, period);
        };
    }
    // On a mobile screen one day is shown at a time, with labels for Monday to Friday. It is given
    // today's number, which in Qt runs from 1 for Monday to 7 for Sunday.
    if (m_mobile) {
        widgets::TimetableDayView::Fields fields;
        fields.lessons = state.cells();
        const widgets::UiTexts& texts = widgets::uiTexts();
        fields.dayLabels = {texts.timetableAdminDayMon(), texts.timetableAdminDayTue(), texts.timetableAdminDayWed(),
            texts.timetableAdminDayThu(), texts.timetableAdminDayFri()};
        fields.periodsPerDay = state.periodsPerDay();
        fields.breakPeriod = state.breakPeriod();
        fields.onCell = action;
        auto* view = new widgets::TimetableDayView(std::move(fields), QDate::currentDate().dayOfWeek(), parent);
        view->setObjectName(u"timetableDayView"_s);
        return view;
    }
    widgets::TimetableGrid::Fields fields;
    fields.lessons = state.cells();
    fields.onCell = action;
    // Asks for at least Monday to Friday, so a week with lessons on two days only still shows
    // five.
    fields.leastDays = 5;
    fields.periodsPerDay = state.periodsPerDay();
    fields.breakPeriod = state.breakPeriod();
    auto* grid = new widgets::TimetableGrid(std::move(fields), parent);
    grid->setObjectName(u"timetableGrid"_s);
    return grid;
}

void TimetablePage::editCell(int day, int period)
{
    // Opens the cell, shows its dialog and hands the outcome back to the state. The lambda
    // captures nothing on purpose of lifetime: it is a temporary that is gone after this
    // statement, while parameters are copied into the coroutine and last through its waits.
    async::run(
        [](QPointer<TimetablePage> self, int day, int period) -> QCoro::Task<> {
            auto opening = self->m_state->openCell(day, period);
            const std::optional<CellEdit> edit = co_await opening;
            // The page may be closed during any wait, so it is checked after each one before it is
            // used. An empty result means there is no cell to edit, and no dialog is shown.
            if (!self || !edit)
                co_return;
            // The dialog writes the user's picks into this shared copy, which is what closeCell()
            // receives together with the answer. The state's own data is not touched by the
            // picking itself.
            auto shared = std::make_shared<CellEdit>(*edit);
            auto sheet = showCellSheet(self, shared);
            const CellAnswer answer = co_await sheet;
            if (!self)
                co_return;
            auto closing = self->m_state->closeCell(*shared, answer);
            co_await closing;
        }(QPointer<TimetablePage>(this), day, period),
        u"timetable page"_s);
}

void TimetablePage::addLesson()
{
    // Works like editCell(), with parameters in place of captures for the same reason. Unlike
    // there, closing the dialog without Add ends here, and only the draft out of the choices goes
    // to the state.
    async::run(
        [](QPointer<TimetablePage> self) -> QCoro::Task<> {
            auto opening = self->m_state->openAdd();
            const std::optional<AddChoices> choices = co_await opening;
            if (!self || !choices)
                co_return;
            auto shared = std::make_shared<AddChoices>(*choices);
            auto sheet = showAddSheet(self, shared);
            const bool confirmed = co_await sheet;
            if (!self || !confirmed)
                co_return;
            auto adding = self->m_state->add(shared->draft);
            co_await adding;
        }(QPointer<TimetablePage>(this)),
        u"timetable page"_s);
}

void TimetablePage::autoFill()
{
    async::run(m_state->autoFill(), u"timetable page"_s);
}

void TimetablePage::printTimetable()
{
    const TimetablePageState& state = *m_state;
    // Checked again although the buttons are disabled or absent without lessons; the school id is
    // dereferenced below and must be there.
    if (!state.schoolId() || state.cells().isEmpty())
        return;
    // The table is made now and copied into the function below, so a change of week while the
    // print prompt is open does not change what is printed. Outside the class scopes no break
    // period is passed.
    const print::PrintableTable table = timetablePrintTable(
        state.cells(), state.periodsPerDay(), isClassScope(state.scope()) ? state.breakPeriod() : std::nullopt);
    // The title is looked up from the chosen class or teacher by id; a person's own schedule has
    // neither and gets the title without a name.
    const QString title = isClassScope(state.scope()) ? timetablePrintTitle(state.classes(), state.classId())
        : state.scope() == Scope::byTeacher           ? timetablePrintTitle(state.teachers(), state.teacherId())
                                                      : timetablePrintTitle({}, std::nullopt);
    std::function<std::optional<print::PrintableTable>()> printable = [table] { return std::optional(table); };
    async::run(school::printRowsWithPrompt(this, true, std::move(printable), *state.schoolId(), title, true),
        u"timetable print"_s);
}

void TimetablePage::openAdmin()
{
    // Without a school there is nothing to set up, and without a push function there is nowhere to
    // show the page.
    if (!m_state->schoolId() || !m_push)
        return;
    auto admin = std::make_unique<TimetableAdminPage>(*m_state->schoolId());
    QPointer<TimetablePage> self(this);
    // Connected before the page is handed over, because `admin` is empty after the move. A
    // generation may have replaced lessons, so the week and the conflicts are both read again when
    // the page goes away.
    connect(admin.get(), &QObject::destroyed, this, [self] {
        if (self)
            async::run(self->m_state->loadGrid(), u"timetable page"_s);
        if (self)
            async::run(self->m_state->loadConflicts(), u"timetable page"_s);
    });
    // The receiver becomes the owner; from here on this page knows the other one only through its
    // `destroyed` signal.
    m_push(std::move(admin));
}

} // namespace quillora::timetable
