/*
 * Shows the cases of the active school and starts the writes on them. The sign-in state sets the
 * user, roles and school; a new school makes follow() replace the watch on the cases, whose values
 * land in m_cases. Changes of cases, roles, filter or language end in render(), which builds the
 * whole body again from the members. The writes run as coroutines and leave m_cases alone, so a
 * changed case reaches the page through the watch.
 */
#include "features/discipline/presentation/discipline_page.h"

#include "core/async/run.h"
#include "core/errors/friendly_error.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/utils/list_filter.h"
#include "core/widgets/filter_bar.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/language_follow.h"
#include "core/widgets/page_column.h"
#include "core/widgets/page_header.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/snack_bar.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/auth/presentation/current_person.h"
#include "features/discipline/presentation/case_card.h"
#include "features/discipline/presentation/discipline_providers.h"
#include "features/discipline/presentation/discipline_texts.h"
#include "features/discipline/presentation/report_sheet.h"
#include "features/discipline/presentation/sanction_sheet.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace quillora::discipline {

namespace {

// Runs a write of the page; a failure says so in a snack bar.
void runCaseWrite(QWidget* page, std::function<QCoro::Task<>()> write)
{
    // The coroutine lambda captures nothing and takes its state as parameters, because a coroutine
    // keeps its parameters in its frame but not the captures of its closure. `write` thus lives
    // until its task has ended, which the coroutine lambda in openSanction() needs for its own
    // captures.
    async::run(
        [](QPointer<QWidget> self, std::function<QCoro::Task<>()> write) -> QCoro::Task<> {
            std::exception_ptr failure;
            try {
                auto writing = write();
                co_await std::move(writing);
            } catch (...) {
                failure = std::current_exception();
            }
            // The page may have been destroyed during the wait; a failure is then dropped, as
            // there is nowhere to show it.
            if (failure && self)
                widgets::showErrorMessage(self, errors::FriendlyError::from(failure, widgets::uiTexts()).oneLine());
        }(QPointer<QWidget>(page), std::move(write)),
        u"discipline"_s);
}

QLabel* centredCaseText(const widgets::ShownText& text, const QString& name, QWidget* parent)
{
    auto* label = widgets::makeLabel(text, theme::TextStyle::bodyLarge, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

DisciplinePage::DisciplinePage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"disciplinePage"_s);
    m_column = widgets::fillWithPageColumn(this, 820);
    m_column->setContentsMargins(24, 24, 24, 24);
    // The stretch stays last and takes the spare height; render() inserts the body at index 0,
    // above it.
    m_column->addStretch(1);
    state::watch(this, auth::authControllerProvider, [this](const auth::QuilloraAuthState& state) {
        const auth::Authenticated* user = state.authenticated();
        const QString userId = user ? user->userId : QString();
        const std::optional<QString> schoolId = user ? user->activeSchoolId : std::nullopt;
        const QStringList roles = user ? auth::activeRolesOf(state) : QStringList();
        // Without a watch this is true even when the school is the same, so the first call goes
        // through follow(). With a watch and an unchanged school, new roles only redraw the page
        // and the loaded cases stay.
        const bool schoolChanged = schoolId != m_schoolId || !m_watch;
        // The members are set before the branch below, as follow() and render() read them.
        m_userId = userId;
        m_roles = roles;
        m_schoolId = schoolId;
        if (schoolChanged)
            follow();
        else
            render();
    });
    // The first call is skipped. Later ones rebuild the body, since the filter choices and status
    // badges hold strings read when they were built.
    widgets::followLanguage(this, [this, first = true]() mutable {
        if (!std::exchange(first, false))
            render();
    });
}

DisciplinePage::~DisciplinePage() = default;

void DisciplinePage::follow()
{
    // The pointer is cleared right after the delete, because the path without a school returns
    // early and both the next delete and the constructor's `!m_watch` test rely on it.
    delete m_watch;
    m_watch = nullptr;
    // Forgets the previous school's cases, so they are not drawn under the new school while its
    // own are loading.
    m_cases = {};
    if (!m_schoolId) {
        render();
        return;
    }
    m_watch = state::watch(this, disciplinaryActionsProvider(*m_schoolId),
        [this](const state::AsyncValue<QList<DisciplinaryAction>>& cases) {
            m_cases = cases;
            render();
        });
}

// The choice is kept in the page and not in the bar, because the bar is made again by each
// render().
void DisciplinePage::setFilter(CaseFilter filter)
{
    m_filter = filter;
    render();
}

void DisciplinePage::render()
{
    // render() can be reached from a control inside the old body, such as the filter bar, so the
    // body is handed to retireWidget() and not deleted here.
    widgets::retireWidget(m_body);
    auto* body = new QWidget(m_column->parentWidget());
    body->setObjectName(u"disciplineBody"_s);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    m_body = body;
    m_column->insertWidget(0, body);
    // Without a school the body is just this message: no header, no report button and no filter.
    if (!m_schoolId) {
        column->addWidget(centredCaseText(&widgets::UiTexts::disciplineNoActiveSchool, u"disciplineNoSchool"_s, body));
        return;
    }
    // Worked out again on each render, so a change of roles shows at once in the button and the
    // subtitle.
    const DisciplineRights rights = DisciplineRights::of(m_roles);
    QList<QWidget*> actions;
    if (rights.reports) {
        auto* report
            = widgets::makeButton(&widgets::UiTexts::disciplineReportAction, widgets::ButtonVariant::filled, body);
        report->setObjectName(u"disciplineReportAction"_s);
        report->setIcon(theme::Icon::icon(u"add"_s, theme::ColorRole::onPrimary));
        connect(report, &QPushButton::clicked, this, &DisciplinePage::openReport);
        actions << report;
    }
    const widgets::Message subtitle = rights.leadership ? &widgets::UiTexts::disciplineSubtitleLeadership
                                                        : &widgets::UiTexts::disciplineSubtitleReporter;
    column->addWidget(new widgets::PageHeader(
        {&widgets::UiTexts::disciplineEyebrow, &widgets::UiTexts::navDiscipline, u"gavel"_s, subtitle}, actions, body));
    // The order matters: an error hides a list held at the same time, and no value yet means the
    // spinner. An empty list is a value and goes on to makeCases().
    if (m_cases.hasError()) {
        auto* error = widgets::makeLabel(m_cases.errorMessage(), theme::TextStyle::bodyMedium, body);
        error->setObjectName(u"disciplineError"_s);
        error->setWordWrap(true);
        column->addWidget(error);
    } else if (!m_cases.valueOrNull()) {
        auto* spinner = new widgets::ProgressSpinner(28, 3, theme::ColorRole::primary, body);
        spinner->setObjectName(u"disciplineLoading"_s);
        column->addWidget(spinner, 0, Qt::AlignHCenter);
    } else {
        column->addWidget(makeCases(body));
    }
}

// m_cases must hold a value here; render() calls this only in its last branch.
QWidget* DisciplinePage::makeCases(QWidget* parent)
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    const QList<DisciplinaryAction>& cases = m_cases.value();
    auto* area = new QWidget(parent);
    area->setObjectName(u"disciplineCases"_s);
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // The option's index is cast to CaseFilter, so the choices below must keep the enum's order: 0
    // all, 1 reported, 2 sanctioned, 3 dismissed. The clamp turns -1 into 0 and 7 into 3; a new
    // filter value needs a new choice and a higher upper bound.
    auto* bar = new widgets::FilterBar(
        [this](int, int option) { setFilter(static_cast<CaseFilter>(std::clamp(option, 0, 3))); }, {}, area);
    bar->setObjectName(u"disciplineFilter"_s);
    // The counts are taken from the whole list, not the filtered one, so they do not move with the
    // choice: five cases with three open read "All (5)" and "Open (3)" under each filter.
    const utils::ListFilter<int> status {texts.commonStatus(),
        {{casesAllChoice(int(cases.size())), {}}, {casesOpenChoice(openCount(cases)), {}},
            {texts.disciplineStatusSanctioned(), {}}, {texts.disciplineStatusDismissed(), {}}}};
    bar->setChoices<int>({status}, {int(m_filter)});
    column->addWidget(bar);
    const QList<DisciplinaryAction> shown = filteredCases(cases, m_filter);
    // Also reached when there are cases but none passes the filter.
    if (shown.isEmpty())
        column->addWidget(centredCaseText(&widgets::UiTexts::disciplineEmptyState, u"disciplineEmpty"_s, area));
    const DisciplineRights rights = DisciplineRights::of(m_roles);
    for (const DisciplinaryAction& action : shown) {
        // Each callback holds its own copy of the case, because `shown` is gone by the time a
        // button is clicked.
        CaseCard::Actions actions {[this, action] { openSanction(action); }, [this, action] { dismiss(action); }};
        column->addWidget(new CaseCard(action, rights, actions, area));
    }
    return area;
}

void DisciplinePage::openReport()
{
    // The method is public and can be called without its button, so the school is tested before it
    // is dereferenced.
    if (!m_schoolId)
        return;
    async::run(openReportSheet(this, *m_schoolId, m_userId), u"discipline report"_s);
}

void DisciplinePage::dismiss(const DisciplinaryAction& action)
{
    const auto repository = state::scopeFor(this).read(disciplinaryRepositoryProvider);
    // Only the id is handed over; the status it gets is decided by setStatus(). The captured
    // shared pointer keeps the repository alive until the write ends.
    runCaseWrite(this, [repository, id = action.id] { return repository->setStatus(id); });
}

void DisciplinePage::openSanction(const DisciplinaryAction& action)
{
    const auto repository = state::scopeFor(this).read(disciplinaryRepositoryProvider);
    // The user id is copied at the click, so the sanction is credited to whoever opened the sheet,
    // even if the sign-in changes while it is open.
    runCaseWrite(
        this, [self = QPointer<DisciplinePage>(this), repository, action, userId = m_userId]() -> QCoro::Task<> {
            auto asking = askSanction(self, action);
            const std::optional<QString> text = co_await std::move(asking);
            // No text means no sanction was given: the coroutine ends before the person lookup and
            // nothing is written.
            if (!text)
                co_return;
            auto looking = repository->personIdForAuth(userId);
            const std::optional<QString> personId = co_await std::move(looking);
            // The person id is passed on as found, also when the lookup gave none.
            auto sanctioning = repository->sanction(action.id, *text, personId);
            co_await std::move(sanctioning);
        });
}

} // namespace quillora::discipline
