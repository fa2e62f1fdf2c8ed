/*
 * Shows the mark sheet and turns what a member presses into work for the sheet's state. A change
 * of that state, of a display flag or of the window width ends in rebuild(), which works out the
 * visible pupils and the figures once, picks the spinner, the no-school text or the content, and
 * leaves it to relayout() to show the pupil browser, the wide layout or the narrow one. Operations
 * that need an answer run as coroutines: they ask, check that the page still lives, then hand the
 * answer to the state. The sheet starts from the event loop, through the watch on the active
 * school.
 */
#include "features/assessment/presentation/mark_sheet_page.h"

#include "core/adaptive/window_size_watch.h"
#include "core/async/run.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/widgets/confirm_action.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "features/assessment/presentation/mark_sheet_dialogs.h"
#include "features/assessment/presentation/mark_sheet_pieces.h"
#include "features/assessment/presentation/mark_sheet_print.h"
#include "features/assessment/presentation/mark_sheet_state.h"
#include "features/assessment/presentation/mobile/mark_sheet_narrow.h"
#include "features/assessment/presentation/student_grades_panel.h"
#include "features/assessment/presentation/wide/mark_sheet_wide.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/auth/presentation/current_person.h"
#include "l10n/app_localizations.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::assessment {

namespace {

// Who is signed in, in the page's scope: none while nobody is signed in with an active school.
std::optional<MarkSheetUser> signedInUser(state::ProviderScope& scope)
{
    // The school comes first: without an active one the answer is none, even for somebody who is
    // signed in.
    const std::optional<QString> schoolId = scope.read(auth::activeSchoolIdProvider);
    if (!schoolId)
        return std::nullopt;
    MarkSheetUser user;
    user.schoolId = *schoolId;
    user.roles = scope.read(auth::activeRolesProvider);
    const auto person = scope.read(auth::currentPersonIdProvider);
    // Two checks in one: the pointer is null while the provider holds no value, and the optional
    // behind it can still be empty. Either way personId stays unset and the rest of the user is
    // still filled in.
    if (const std::optional<QString>* id = person.valueOrNull(); id && *id)
        user.personId = **id;
    try {
        const auth::QuilloraAuthState signIn = scope.read(auth::authControllerProvider);
        if (const auth::Authenticated* signedIn = signIn.authenticated())
            user.authUserId = signedIn->userId;
    } catch (...) {
        // A scope without a backend client: the person id stands alone.
    }
    return user;
}

// Tells the two reasons for a missing school apart: true only for a signed-in user without one. A
// sign-in state that cannot be read counts as false, so rebuild() keeps the spinner instead of
// claiming that there is no school.
bool signedInWithoutSchool(state::ProviderScope& scope)
{
    try {
        const auth::QuilloraAuthState signIn = scope.read(auth::authControllerProvider);
        const auth::Authenticated* user = signIn.authenticated();
        return user && !user->activeSchoolId;
    } catch (...) {
        return false;
    }
}

// The day is taken after the change to local time, or it could be the wrong one: 22:30 UTC on 3
// May reads as 4 May at UTC+2. The month's name follows the interface language, not the system's.
QString mediumDateText(const QDateTime& when)
{
    return QLocale(widgets::uiTexts().localeName()).toString(when.toLocalTime().date(), u"d MMM yyyy"_s);
}

} // namespace

// Builds every view once and keeps them in two stacks: the outer one for spinner, no-school text
// and content, the inner one for the views of the content. The state is made first because
// makeViewSwitch() already reads it, through gradesViewer(), while the page is being built.
MarkSheetPage::MarkSheetPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"markSheetPage"_s);
    m_sheet = new MarkSheetState(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_frame = new QStackedWidget(this);
    outer->addWidget(m_frame);

    m_spinner = new QWidget(m_frame);
    auto* spinnerColumn = new QVBoxLayout(m_spinner);
    spinnerColumn->addStretch(1);
    spinnerColumn->addWidget(
        new widgets::ProgressSpinner(28, 3, theme::ColorRole::primary, m_spinner), 0, Qt::AlignCenter);
    spinnerColumn->addStretch(1);
    m_frame->addWidget(m_spinner);
    m_noSchool = makeCentredText(u"gradesNoActiveSchool"_s, m_frame);
    m_frame->addWidget(m_noSchool);

    m_content = new QWidget(m_frame);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_body = new QStackedWidget(m_content);
    column->addWidget(m_body, 1);
    m_frame->addWidget(m_content);

    m_byStudentView = makeCentredText(u"gradesByStudentView"_s, m_body);
    m_body->addWidget(m_byStudentView);
    m_gradesScroll = new QScrollArea(m_body);
    m_gradesScroll->setObjectName(u"gradesStudentScroll"_s);
    m_gradesScroll->setWidgetResizable(true);
    m_gradesScroll->setFrameShape(QFrame::NoFrame);
    m_body->addWidget(m_gradesScroll);
    m_wide = new MarkSheetWide(*this, m_body);
    m_body->addWidget(m_wide);
    m_narrow = new MarkSheetNarrow(*this, m_body);
    m_body->addWidget(m_narrow);
    // Made last but inserted at index 0, so that the switch stands above the body.
    m_topSwitch = makeViewSwitch(false, m_content);
    column->insertWidget(0, m_topSwitch);

    connect(m_sheet, &MarkSheetState::changed, this, &MarkSheetPage::rebuild);
    connect(m_sheet, &MarkSheetState::notice, this,
        [this](const QString& text) { widgets::showTransientMessage(this, text); });
    // Only the width chooses and shapes a layout, so a change of height alone costs no rebuild.
    // m_lastWidth starts at -1, which no window has, so the first report goes through.
    new adaptive::WindowSizeWatch(this, [this](QSize size) {
        if (size.width() == m_lastWidth)
            return;
        m_lastWidth = size.width();
        rebuild();
    });
    // Gives the page a frame at once, before the sheet has been started.
    rebuild();
    // After the first frame: the sheet starts, and starts again whenever another school becomes active.
    QTimer::singleShot(0, this, [this] {
        state::watch(this, auth::activeSchoolIdProvider, [this](const std::optional<QString>& schoolId) {
            // A repeated report of the school already started is dropped. A missing school goes on
            // to startSheet(), whose user function then answers none.
            if (schoolId && schoolId == m_startedSchool)
                return;
            m_startedSchool = schoolId;
            startSheet();
        });
    });
}

// The state is a child of the page and outlives this destructor's body. Without the disconnect, a
// `changed` sent during its own destruction would run rebuild() on members that no longer exist.
MarkSheetPage::~MarkSheetPage()
{
    // The sheet writes its pending edits as it goes, after this page's parts: it no longer reaches them.
    m_sheet->disconnect(this);
}

// The state gets a function, not a finished user, so it can ask again who is signed in. The
// guarded pointer makes the answer none once the page is gone.
void MarkSheetPage::startSheet()
{
    m_sheet->begin([self = QPointer<MarkSheetPage>(this)]() -> std::optional<MarkSheetUser> {
        if (!self)
            return std::nullopt;
        return signedInUser(state::scopeFor(self.data()));
    });
    rebuild();
}

// Measures the whole window, not the page, so that panels beside the page do not tip it into the
// narrow layout.
int MarkSheetPage::windowWidth() const
{
    return window() ? window()->width() : width();
}

// The limit itself counts as wide: 720 gives the grid, 719 the cards.
bool MarkSheetPage::wide() const
{
    return windowWidth() >= wideFrom;
}

// Worked out afresh on each call, so that changed roles count from the next rebuild on.
std::optional<GradesViewer> MarkSheetPage::gradesViewer() const
{
    if (!m_sheet->schoolId())
        return std::nullopt;
    return gradesViewerFor(*m_sheet->schoolId(), m_sheet->roles(), m_sheet->personId(), m_sheet->authUserId());
}

// Asking for the mode without a viewer leaves it off. relayout() checks again, since the right can
// be lost while the mode is on.
void MarkSheetPage::setByStudent(bool byStudent)
{
    m_byStudent = byStudent && gradesViewer();
    rebuild();
}

void MarkSheetPage::toggleHelp()
{
    m_helpShown = !m_helpShown;
    rebuild();
}

// The same text again ends here: a search field set to the current text from within a rebuild
// would otherwise start the next one.
void MarkSheetPage::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    rebuild();
}

void MarkSheetPage::setSearchOpen(bool open)
{
    m_searchOpen = open;
    rebuild();
}

// Makes a switch that keeps no mode of its own: it shows m_byStudent and sends presses to
// setByStudent(), so several switches on one page agree. Button id 0 is by class, id 1 by student.
QWidget* MarkSheetPage::makeViewSwitch(bool compact, QWidget* parent)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    auto* box = new QWidget(parent);
    box->setObjectName(compact ? u"gradesViewSwitchCompact"_s : u"gradesViewSwitch"_s);
    // Compact, in the side panel, the two segments stand one above the other: side by side they do not fit.
    QBoxLayout* row = compact ? static_cast<QBoxLayout*>(new QVBoxLayout(box)) : new QHBoxLayout(box);
    row->setContentsMargins(compact ? 0 : 12, compact ? 0 : 8, compact ? 0 : 12, compact ? 0 : 4);
    row->setSpacing(0);
    auto* group = new QButtonGroup(box);
    // The segments carry their texts alone: the theme's segment colours leave an icon beside them unreadable.
    const QList<std::pair<QString, QString>> segments {
        {u"gradesByClassTab"_s, texts.gradesByClassTab()}, {u"gradesByStudentTab"_s, texts.gradesByStudentTab()}};
    for (int i = 0; i < 2; ++i) {
        const auto& [name, label] = segments[i];
        auto* segment = new QPushButton(label, box);
        segment->setObjectName(name);
        segment->setCheckable(true);
        segment->setProperty("segment", i == 0 ? u"first"_s : u"last"_s);
        group->addButton(segment, i);
        row->addWidget(segment, compact ? 1 : 0);
    }
    // The stretch takes the spare width, so the segments keep their own size at the start of the
    // row.
    if (!compact)
        row->addStretch(1);
    // Brings the buttons in line with the page after a change made elsewhere, such as relayout()
    // ending the mode. setChecked() does not emit idClicked, so this starts no further rebuild.
    const auto follow = [group, this] {
        // Only those who may look pupils up are offered the mode.
        group->button(1)->setVisible(gradesViewer().has_value());
        if (QAbstractButton* shown = group->button(m_byStudent ? 1 : 0); !shown->isChecked())
            shown->setChecked(true);
    };
    follow();
    // With the group as context the connection ends when the switch is deleted.
    connect(this, &MarkSheetPage::rebuilt, group, follow);
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { setByStudent(id == 1); });
    return box;
}

// The order counts: the visible pupils and figures come first because the layouts read them when
// refreshed, and `rebuilt` goes out last, so that the switches see m_byStudent as relayout() left
// it. Without a school neither the layouts nor the signal are reached.
void MarkSheetPage::rebuild()
{
    m_visible = MarkSheetFigures::visibleStudents(m_sheet->students(), m_searchText);
    m_figures = m_sheet->figures();
    if (!m_sheet->schoolId()) {
        const bool noSchool = signedInWithoutSchool(state::scopeFor(this));
        widgets::bindText(m_noSchool, &widgets::UiTexts::gradesNoActiveSchool);
        m_frame->setCurrentWidget(noSchool ? static_cast<QWidget*>(m_noSchool) : m_spinner);
        return;
    }
    m_frame->setCurrentWidget(m_content);
    relayout();
    Q_EMIT rebuilt();
}

void MarkSheetPage::relayout()
{
    const bool isWide = wide();
    const std::optional<GradesViewer> viewer = gradesViewer();
    // The mode must be off without a viewer, since the branch below dereferences it.
    if (!viewer)
        m_byStudent = false;
    // Over the pupil browser the switch is needed at both widths as the way back, because the wide
    // layout is not shown then.
    m_topSwitch->setVisible(m_byStudent || !isWide);
    if (m_byStudent) {
        // The grade browser of one pupil across subjects takes this place; without a term there is nothing to show.
        if (const std::optional<QString> termId = m_sheet->termId()) {
            showGradesPanel(*viewer, *termId);
            return;
        }
        // A browser opened for an earlier term goes before the text takes its place.
        dropGradesPanel();
        widgets::bindText(m_byStudentView, &widgets::UiTexts::reportCardsPageNoTermTitle);
        m_body->setCurrentWidget(m_byStudentView);
        return;
    }
    // Leaving the mode drops the browser and its choices.
    dropGradesPanel();
    if (isWide) {
        m_body->setCurrentWidget(m_wide);
        // Only the layout on show is refreshed here, so a change between the two has to come
        // through relayout().
        m_wide->refresh();
    } else {
        m_body->setCurrentWidget(m_narrow);
        m_narrow->refresh();
    }
}

void MarkSheetPage::showGradesPanel(const GradesViewer& viewer, const QString& termId)
{
    // Rebuilds come often, so the panel is kept while viewer and term stay the same; a new one
    // each time would lose what was chosen in it.
    if (!m_gradesPanel || m_gradesViewer != viewer || m_gradesTerm != termId) {
        // setWidget() deletes at once the widget the scroll area holds. Dropping first takes the
        // old panel out and leaves its deletion to the event loop.
        dropGradesPanel();
        m_gradesViewer = viewer;
        m_gradesTerm = termId;
        m_gradesPanel = new StudentGradesPanel(viewer, termId, m_gradesScroll);
        m_gradesScroll->setWidget(m_gradesPanel);
    }
    m_body->setCurrentWidget(m_gradesScroll);
}

void MarkSheetPage::dropGradesPanel()
{
    if (!m_gradesPanel)
        return;
    // takeWidget() hands the panel over without a parent, so this method has to delete it.
    // deleteLater() lets a handler of the panel that is still running finish first.
    QWidget* panel = m_gradesScroll->takeWidget();
    panel->hide();
    panel->deleteLater();
    // The null pointer makes the next showGradesPanel() build a new panel.
    m_gradesPanel = nullptr;
}

void MarkSheetPage::chooseClass(const QString& classId)
{
    // A search kept from the class before would filter the new pupils. It is cleared directly
    // because setSearchText() would rebuild the old class once more.
    m_searchText.clear();
    async::run(m_sheet->chooseClass(classId), u"mark sheet class"_s);
}

void MarkSheetPage::chooseSubject(const QString& offeringId)
{
    async::run(m_sheet->loadGrid(offeringId), u"mark sheet subject"_s);
}

void MarkSheetPage::addAssessment()
{
    if (!m_sheet->canWrite() || !m_sheet->offeringId())
        return;
    async::run(addColumnSheet(), u"mark sheet column"_s);
}

QCoro::Task<> MarkSheetPage::addColumnSheet()
{
    // The page can be closed while the sheet is open. After each wait `self` is tested before a
    // member is touched, here and in the other coroutines below.
    const QPointer<MarkSheetPage> self(this);
    const std::optional<ColumnChoice> choice = m_sheet->columnChoice();
    if (!choice)
        co_return;
    auto asking = askNewColumn(this, *choice, m_sheet->columns());
    const std::optional<ColumnRequest> request = co_await asking;
    // The subject is tested a second time, as the selection can change during the question.
    if (!self || !request || !m_sheet->offeringId())
        co_return;
    auto adding = m_sheet->addColumn(*request);
    co_await adding;
}

void MarkSheetPage::choosePrint()
{
    // Printing covers the pupils the search leaves, so a search without a match leaves nothing to
    // print.
    if (m_visible.isEmpty())
        return;
    // The namespace is needed: inside this method the bare name finds the member and not the free
    // function.
    async::run(assessment::choosePrint(this, *m_sheet, m_visible), u"mark sheet print"_s);
}

void MarkSheetPage::reopen(const QString& sequenceId)
{
    if (!m_sheet->canReopen())
        return;
    async::run(reopenSheet(sequenceId), u"mark sheet reopen"_s);
}

// The id is taken by value: the coroutine goes on after its caller has returned, when a reference
// could point to nothing.
QCoro::Task<> MarkSheetPage::reopenSheet(QString sequenceId)
{
    const QPointer<MarkSheetPage> self(this);
    QString name;
    for (const repositories::SequenceRow& sequence : m_sheet->sequences()) {
        if (sequence.id == sequenceId)
            name = sequence.name;
    }
    auto asking = askReopen(this, name, m_sheet->defaultReopenEnd());
    const std::optional<ReopenAnswer> answer = co_await asking;
    if (!self || !answer)
        co_return;
    auto granting = m_sheet->reopen(sequenceId, answer->until, answer->reason);
    const bool granted = co_await granting;
    // Only a granted reopening is announced here, with the end that was picked in the sheet.
    if (self && granted)
        widgets::showTransientMessage(this, widgets::uiTexts().gradesReopenedUntil(mediumDateText(answer->until)));
}

void MarkSheetPage::columnAction(const QString& columnId, const QString& action)
{
    if (!m_sheet->canWrite())
        return;
    // A column of a locked sequence is not changed: its lock says why, before any question.
    if (const std::optional<QString> refusal = m_sheet->lockText(columnId)) {
        widgets::showTransientMessage(this, *refusal);
        return;
    }
    async::run(runColumnAction(columnId, action), u"mark sheet column"_s);
}

// Runs one entry of a column's menu: the branch asks what it needs, and the state answers with a
// refusal text or none, shown once at the end. A new action needs its own branch before the last
// one, because any other word leads to the delete question.
QCoro::Task<> MarkSheetPage::runColumnAction(QString columnId, QString action)
{
    const QPointer<MarkSheetPage> self(this);
    // A copy, not a pointer into columns(), because the list can be replaced while a question is
    // open.
    std::optional<MarkColumn> column;
    for (const MarkColumn& shown : m_sheet->columns()) {
        if (shown.id == columnId)
            column = shown;
    }
    if (!column)
        co_return;
    std::optional<QString> refusal;
    if (action == u"rule") {
        auto asking = askRule(this, *column);
        const auto rule = co_await asking;
        if (!self || !rule)
            co_return;
        auto setting = m_sheet->setRule(columnId, rule->first, rule->second);
        refusal = co_await setting;
    } else if (action == u"rename") {
        auto asking = promptText(this, widgets::uiTexts().gradesRenameColumnTitle(),
            widgets::uiTexts().gradesFieldName(), column->name, false);
        const std::optional<QString> name = co_await asking;
        if (!self || !name)
            co_return;
        auto renaming = m_sheet->renameColumn(columnId, *name);
        refusal = co_await renaming;
    } else if (action == u"max") {
        auto asking = promptText(this, widgets::uiTexts().gradesSetMaxScore(), widgets::uiTexts().gradesFieldMaxScore(),
            MarkSheetFigures::noDecimals(column->max), true);
        const std::optional<QString> max = co_await asking;
        if (!self || !max)
            co_return;
        auto setting = m_sheet->setMax(columnId, *max);
        refusal = co_await setting;
    } else if (action == u"fill") {
        // The field starts empty, and its label names the column's maximum.
        auto asking = promptText(this, widgets::uiTexts().gradesFillEmptyCellsTitle(),
            widgets::uiTexts().gradesFillValueLabel(MarkSheetFigures::noDecimals(column->max)), QString(), true);
        const std::optional<QString> value = co_await asking;
        if (!self || !value)
            co_return;
        auto filling = m_sheet->fillColumn(columnId, *value);
        refusal = co_await filling;
    } else if (action == u"clear") {
        // Clearing starts at once, without a question.
        auto clearing = m_sheet->clearColumn(columnId);
        refusal = co_await clearing;
    } else {
        auto confirming = widgets::confirmAction(this, widgets::uiTexts().gradesDeleteColumnConfirmBody(),
            widgets::uiTexts().gradesDeleteColumnConfirmTitle(),
            {.confirmLabel = widgets::uiTexts().commonDelete(), .destructive = true});
        const bool confirmed = co_await confirming;
        if (!self || !confirmed)
            co_return;
        auto deleting = m_sheet->deleteColumn(columnId);
        refusal = co_await deleting;
    }
    // The page can also go while the state is saving, so `self` is tested once more.
    if (self && refusal)
        widgets::showTransientMessage(this, *refusal);
}

void MarkSheetPage::editRemark(const QString& key)
{
    async::run(remarkSheet(key), u"mark sheet remark"_s);
}

// Shows the remark to readers too. `writable` is read once, before the question, and decides both
// whether the sheet can be edited and whether its answer is saved.
QCoro::Task<> MarkSheetPage::remarkSheet(QString key)
{
    const QPointer<MarkSheetPage> self(this);
    QString pupil;
    for (const MarkStudent& student : m_sheet->students()) {
        if (student.id == studentOfKey(key))
            pupil = student.name;
    }
    QString columnName;
    for (const MarkColumn& column : m_sheet->columns()) {
        if (column.id == columnOfKey(key))
            columnName = column.name;
    }
    const bool writable = m_sheet->canWrite();
    // A cell without a remark opens with an empty text.
    auto asking = askRemark(this, pupil, columnName, m_sheet->remark(key).value_or(QString()), writable);
    const std::optional<QString> remark = co_await asking;
    if (!self || !remark || !writable)
        co_return;
    auto saving = m_sheet->setRemark(key, *remark);
    co_await saving;
}

void MarkSheetPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange || !m_wide)
        return;
    // Texts are set when the layouts are built: a new language builds them again.
    delete m_wide;
    delete m_narrow;
    // The stack lets go of a deleted page by itself, so the new layouts are simply added.
    m_wide = new MarkSheetWide(*this, m_body);
    m_body->addWidget(m_wide);
    m_narrow = new MarkSheetNarrow(*this, m_body);
    m_body->addWidget(m_narrow);
    // The new layouts have not been refreshed, and the page on show may be one of those just
    // deleted: rebuild() picks one and fills it.
    rebuild();
}

} // namespace quillora::assessment
