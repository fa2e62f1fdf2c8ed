/*
 * Shows the scholarships page and chooses its content from the sign-in state. ScholarshipsPage
 * reduces that state to a short key and rebuilds only when the key changes: a prompt when signed
 * out, the organisation's view, or tabs for browsing and for applications. BrowseTab keeps the
 * last list received and a filter, and redraws its cards from the two. The application tabs share
 * fillApplications, and a status chosen on a school's tile is written through the repository,
 * after which the list is invalidated so that it is read again.
 */
#include "features/scholarships/presentation/scholarships_page.h"

#include "core/async/run.h"
#include "core/state/provider_scope.h"
#include "core/state/watch.h"
#include "core/theme/icon.h"
#include "core/utils/list_filter.h"
#include "core/widgets/filter_bar.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/interface_texts.h"
#include "core/widgets/kit.h"
#include "core/widgets/language_follow.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/scholarships/presentation/org_scholarships_view.h"
#include "features/scholarships/presentation/scholarship_actions.h"
#include "features/scholarships/presentation/scholarship_card.h"
#include "features/scholarships/presentation/scholarship_create_sheets.h"
#include "features/scholarships/presentation/scholarship_providers.h"
#include "features/scholarships/presentation/scholarship_view_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace quillora::scholarships {

namespace {

// "all" followed by the codes, in the order of their labels.
QStringList filterCodes(const QList<CodeLabel>& labels)
{
    // "all" sits at index 0, so an option's index in the filter bar is also its code's index here:
    // with two labels, option 2 is the second label's code.
    QStringList codes {u"all"_s};
    for (const CodeLabel& label : labels)
        codes << label.code;
    return codes;
}

// The options carry labels only and their second member stays empty, because the matching is done
// by m_filter in BrowseTab::shown. Their order has to stay that of filterCodes, since choose turns
// an option's index back into a code.
utils::ListFilter<Scholarship> browseFilter(const QString& label, const QString& none, const QList<CodeLabel>& labels)
{
    utils::ListFilter<Scholarship> filter {label, {{none, {}}}};
    for (const CodeLabel& code : labels)
        filter.options.append({code.label, {}});
    return filter;
}

// The applications of a list, newest first, each as a tile.
void fillApplications(QVBoxLayout* column, const state::AsyncValue<QList<ScholarshipApplication>>& list,
    widgets::Message empty, const std::function<std::function<void(const QString&)>(const QString&)>& onStatus,
    QWidget* parent)
{
    // Clearing first lets every update refill the same column; it also removes the stretch added
    // at the end of the last fill.
    clearScholarshipLayout(column);
    // The error is tested before the value, so a list that has both shows the error.
    if (list.hasError()) {
        column->addWidget(scholarshipNotice(list.errorMessage(), parent));
        return;
    }
    if (!list.hasValue()) {
        column->addWidget(scholarshipSpinner(parent));
        return;
    }
    if (list.value().isEmpty())
        column->addWidget(scholarshipNotice(empty, parent));
    // onStatus is asked once per application for a handler bound to its id. Without onStatus the
    // tile gets an empty handler and therefore no status menu. The tiles keep the order of the
    // list.
    for (const ScholarshipApplication& application : list.value())
        column->addWidget(new ApplicationTile(
            application, onStatus ? onStatus(application.id) : std::function<void(const QString&)>(), parent));
    column->addStretch(1);
}

// A pupil's own applications.
class MyApplicationsTab : public QWidget {
public:
    explicit MyApplicationsTab(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(u"myApplicationsTab"_s);
        m_column = scholarshipColumn(this);
        // Works in two steps, since the applications are looked up by the pupil's id: the first
        // watch finds the id and the second, started once there is one, fills the column.
        state::watch(this, myStudentIdProvider, [this](const state::AsyncValue<std::optional<QString>>& student) {
            // A read that succeeded without finding a pupil record counts as a value holding an
            // empty optional. It gets the notice about connecting a record, while a read still
            // under way gets the spinner.
            if (student.hasError() || !student.hasValue() || !student.value()) {
                clearScholarshipLayout(m_column);
                m_column->addWidget(student.hasError() ? scholarshipNotice(student.errorMessage(), this)
                        : student.hasValue()
                        ? scholarshipNotice(&widgets::UiTexts::scholarshipConnectStudentRecord, this)
                        : scholarshipSpinner(this));
                return;
            }
            state::watch(this, myApplicationsProvider(*student.value()),
                [this](const state::AsyncValue<QList<ScholarshipApplication>>& list) {
                    fillApplications(m_column, list, &widgets::UiTexts::scholarshipNoApplicationsYet, {}, this);
                });
        });
    }

private:
    QVBoxLayout* m_column;
};

// The applications of the active school, whose review status its members set.
class SchoolApplicationsTab : public QWidget {
public:
    SchoolApplicationsTab(std::optional<QString> schoolId, QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(u"schoolApplicationsTab"_s);
        auto* column = scholarshipColumn(this);
        // Without an active school there is nothing to look up, so the notice is final for this
        // tab and no watch is started.
        if (!schoolId) {
            column->addWidget(scholarshipNotice(&widgets::UiTexts::scholarshipNoActiveSchool, this));
            return;
        }
        const QString school = *schoolId;
        state::watch(this, schoolApplicationsProvider(school),
            [this, column, school](const state::AsyncValue<QList<ScholarshipApplication>>& list) {
                // Two functions are nested here: the outer one is called for each tile with the
                // application's id, the inner one later with the status picked from that tile's
                // menu.
                fillApplications(
                    column, list, &widgets::UiTexts::scholarshipNoSchoolApplications,
                    [this, school](const QString& id) {
                        return std::function<void(const QString&)>(
                            [this, school, id](const QString& status) { review(school, id, status); });
                    },
                    this);
            });
    }

private:
    // Writes the new status, then has the school's list read again, which refills the tab through
    // its watch. If the write fails, the list is left as it was and the failure is shown.
    void review(const QString& school, const QString& id, const QString& status)
    {
        // The repository is fetched before the coroutine starts, so the write does not need the
        // tab any more. If the tab is deleted meanwhile, `self` turns null and only the refresh is
        // skipped.
        async::run(
            [self = QPointer<QWidget>(this), repository = state::scopeFor(this).read(scholarshipRepositoryProvider),
                school, id, status]() -> QCoro::Task<> {
                try {
                    auto updating = repository->setStatus(id, status);
                    co_await updating;
                    if (self)
                        state::scopeFor(self).invalidate(schoolApplicationsProvider(school));
                } catch (...) {
                    tellStepFailed(self, std::current_exception());
                }
            },
            u"scholarship review"_s);
    }
};

// One of these roles is enough. The answer decides whether rebuild adds the button for a new
// scholarship.
bool publishesScholarships(const QStringList& roles)
{
    return roles.contains(u"principal"_s) || roles.contains(u"vice_principal"_s) || roles.contains(u"proprietor"_s);
}

} // namespace

BrowseTab::BrowseTab(CardAction action, std::optional<QString> activeSchoolId, QWidget* parent)
    : QWidget(parent)
    , m_action(action)
    , m_schoolId(std::move(activeSchoolId))
{
    setObjectName(u"browseTab"_s);
    QVBoxLayout* column = scholarshipColumn(this);
    m_search = new QLineEdit(this);
    m_search->setObjectName(u"scholarshipSearch"_s);
    m_search->setClearButtonEnabled(true);
    m_search->addAction(theme::Icon::icon(u"search"_s), QLineEdit::LeadingPosition);
    widgets::followLanguage(
        m_search, [search = m_search] { search->setPlaceholderText(widgets::uiTexts().scholarshipSearchHint()); });
    connect(m_search, &QLineEdit::textChanged, this, &BrowseTab::setSearch);
    column->addWidget(m_search);
    // The bar reports the filter's position and the option's position; filter 0 is the basis and 1
    // the reward, in the order showFilters gives them.
    m_filters = new widgets::FilterBar([this](int filter, int option) { choose(filter, option); }, {}, this);
    m_filters->setObjectName(u"scholarshipFilters"_s);
    column->addWidget(m_filters);
    // The labels are made again in the new language, and the choice survives because m_filter
    // holds codes rather than labels.
    widgets::followLanguage(m_filters, [this] { showFilters(); });
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(12);
    column->addLayout(m_cards);
    column->addStretch(1);
    // m_cards has to exist before this watch is set up, as showList fills it.
    state::watch(this, openScholarshipsProvider, [this](const state::AsyncValue<QList<Scholarship>>& list) {
        m_list = list;
        showList();
    });
}

void BrowseTab::setSearch(const QString& text)
{
    // Ends the round trip with the field: setText below emits textChanged, which calls this method
    // again with the text already stored. The text must therefore be stored before the field is
    // changed.
    if (m_filter.search == text)
        return;
    m_filter.search = text;
    if (m_search->text() != text)
        m_search->setText(text);
    showList();
}

// Turns the bar's positions into a code and stores it, then redraws both the bar and the cards.
// Option 0 gives "all" and option 1 the first label's code; an option outside the list, such as
// -1, also falls back to "all".
void BrowseTab::choose(int filter, int option)
{
    const QStringList codes = filterCodes(filter == 0 ? basisLabels() : rewardLabels());
    const QString code = option >= 0 && option < codes.size() ? codes.at(option) : u"all"_s;
    (filter == 0 ? m_filter.basis : m_filter.reward) = code;
    showFilters();
    showList();
}

void BrowseTab::showFilters()
{
    const widgets::UiTexts& texts = widgets::uiTexts();
    const QList<utils::ListFilter<Scholarship>> filters {
        browseFilter(texts.scholarshipFilterBasis(), texts.scholarshipFilterAll(), basisLabels()),
        browseFilter(texts.scholarshipFieldReward(), texts.scholarshipFilterAny(), rewardLabels())};
    // The reverse of choose: finds the option's position for a stored code. A code missing from
    // the labels gives -1, which is raised to 0 and so shows as "all".
    const auto at = [](const QList<CodeLabel>& labels, const QString& code) {
        return std::max(0, int(filterCodes(labels).indexOf(code)));
    };
    m_filters->setChoices(filters, {at(basisLabels(), m_filter.basis), at(rewardLabels(), m_filter.reward)});
}

// Empty both when nothing matches and when there is no list yet, so showList deals with the error
// and loading cases before it calls this.
QList<Scholarship> BrowseTab::shown() const
{
    QList<Scholarship> matching;
    if (const auto* list = m_list.valueOrNull())
        for (const Scholarship& scholarship : *list)
            if (m_filter.matches(scholarship))
                matching.append(scholarship);
    return matching;
}

// Builds all cards anew after each change of list, search or filter, so anything a card or its
// action widget holds itself is lost at that point.
void BrowseTab::showList()
{
    clearScholarshipLayout(m_cards);
    if (m_list.hasError()) {
        m_cards->addWidget(scholarshipNotice(m_list.errorMessage(), this));
        return;
    }
    if (!m_list.hasValue()) {
        m_cards->addWidget(scholarshipSpinner(this));
        return;
    }
    const QList<Scholarship> matching = shown();
    if (matching.isEmpty())
        m_cards->addWidget(scholarshipNotice(&widgets::UiTexts::scholarshipNoMatches, this));
    for (const Scholarship& scholarship : matching) {
        // Stays null for CardAction::none, and the card is then made without an action.
        QWidget* action = nullptr;
        if (m_action == CardAction::apply)
            action = new StudentApply(scholarship);
        else if (m_action == CardAction::recommend)
            action = new StaffRecommend(scholarship, m_schoolId);
        m_cards->addWidget(new ScholarshipCard(scholarship, action, this));
    }
}

ApplicationTile::ApplicationTile(
    const ScholarshipApplication& application, std::function<void(const QString&)> onStatus, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(u"applicationTile"_s);
    setProperty("card", true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    row->addWidget(new widgets::IconView(u"assignment"_s, 22, theme::ColorRole::primary, this));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* title = widgets::makeLabel(application.scholarshipTitle, theme::TextStyle::titleSmall, this);
    title->setObjectName(u"applicationTitle"_s);
    title->setWordWrap(true);
    texts->addWidget(title);
    // Without a pupil's name the status takes its place, and then appears both here and on the
    // chip.
    auto* under = widgets::makeLabel(application.studentName.isEmpty() ? application.status : application.studentName,
        theme::TextStyle::bodySmall, this);
    under->setObjectName(u"applicationStudent"_s);
    widgets::setTone(under, widgets::Tone::muted);
    texts->addWidget(under);
    row->addLayout(texts, 1);
    auto* status = new QToolButton(this);
    status->setObjectName(u"applicationStatusChip"_s);
    status->setText(application.status);
    status->setToolButtonStyle(Qt::ToolButtonTextOnly);
    row->addWidget(status);
    // With an empty handler the chip is left without a menu and only displays the status.
    if (!onStatus)
        return;
    status->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(status);
    // The code serves as the menu's text and as the value given to the handler. The chip's own
    // text is not changed by a choice: a new status appears when the list is read again and the
    // tile is rebuilt.
    for (const QString& code : {u"recommended"_s, u"shortlisted"_s, u"rejected"_s}) {
        QAction* item = menu->addAction(code);
        item->setObjectName(u"status_"_s + code);
        connect(item, &QAction::triggered, this, [onStatus, code] { onStatus(code); });
    }
    status->setMenu(menu);
}

ScholarshipsPage::ScholarshipsPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"scholarshipsPage"_s);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    state::watch(this, auth::authControllerProvider, [this](const auth::QuilloraAuthState& signIn) {
        const auth::Authenticated* user = signIn.authenticated();
        // The key holds just what the page's layout depends on: account kind, active school and
        // roles. A student with no school or membership gives "student||". Signed-in keys contain
        // bars, so none can equal "none", the key for signed out.
        QString shape = u"none"_s;
        if (user) {
            const auto membership = user->activeMembership();
            shape = user->accountKind.value_or(QString()) + u'|' + user->activeSchoolId.value_or(QString()) + u'|'
                + (membership ? membership->roles.join(u',') : QString());
        }
        rebuild(shape);
    });
}

void ScholarshipsPage::rebuild(const QString& shape)
{
    // Other changes of the sign-in state stop here, which keeps the open tab, the search text and
    // the filters in place.
    if (shape == m_shape)
        return;
    m_shape = shape;
    clearScholarshipLayout(m_layout);
    // The old tab widget is about to be deleted, and the signed-out and organisation cases return
    // without making a new one.
    m_tabs = nullptr;
    // The key serves for comparison only; the values are read again from the state. A plain read
    // is enough, because the constructor's watch is what calls this method.
    const auth::QuilloraAuthState signIn = state::scopeFor(this).read(auth::authControllerProvider);
    const auth::Authenticated* user = signIn.authenticated();
    if (!user) {
        m_layout->addWidget(scholarshipNotice(&widgets::UiTexts::scholarshipSignInPrompt, this), 1);
        return;
    }
    // Settled before the roles are looked at, so an organisation gets neither the tabs nor the
    // button below them.
    if (user->accountKind == u"organization"_s) {
        m_layout->addWidget(new OrgScholarshipsView(this), 1);
        return;
    }
    const auto membership = user->activeMembership();
    const QStringList roles = membership ? membership->roles : QStringList();
    const bool student = user->accountKind == u"student"_s;
    // The account kind goes before the roles: a student applies even if the membership lists
    // roles. Someone who is not a student and has no roles can only browse.
    const CardAction action = student ? CardAction::apply : roles.isEmpty() ? CardAction::none : CardAction::recommend;
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(u"scholarshipTabs"_s);
    m_tabs->setDocumentMode(true);
    m_tabs->addTab(new BrowseTab(action, user->activeSchoolId, m_tabs), QString());
    // Names the second tab's text, and stays null when there is just one tab, so that the language
    // callback does not touch index 1.
    widgets::Message second = nullptr;
    if (student) {
        m_tabs->addTab(new MyApplicationsTab(m_tabs), QString());
        second = &widgets::UiTexts::scholarshipTabMyApplications;
    } else if (!roles.isEmpty()) {
        m_tabs->addTab(new SchoolApplicationsTab(user->activeSchoolId, m_tabs), QString());
        second = &widgets::UiTexts::scholarshipTabSchoolApplications;
    }
    // The tabs are added with empty titles and named here. The callback holds the tab widget
    // itself rather than reading m_tabs, which a later rebuild sets to something else.
    widgets::followLanguage(m_tabs, [tabs = m_tabs, second] {
        tabs->setTabText(0, widgets::uiTexts().scholarshipTabAvailable());
        if (second)
            tabs->setTabText(1, (widgets::uiTexts().*second)());
    });
    m_layout->addWidget(m_tabs, 1);
    // The button needs both a publishing role and an active school; the dereference of
    // activeSchoolId in the click handler relies on this check.
    if (!publishesScholarships(roles) || !user->activeSchoolId)
        return;
    auto* foot = new QHBoxLayout;
    foot->setContentsMargins(24, 0, 24, 16);
    foot->addStretch(1);
    auto* create
        = widgets::makeButton(&widgets::UiTexts::scholarshipNewScholarship, widgets::ButtonVariant::filled, this);
    create->setObjectName(u"scholarshipNewScholarship"_s);
    widgets::setButtonIcon(create, u"add"_s);
    // The school's id is copied into the handler, because `user` belongs to the local sign-in
    // state, which is gone by the time of a click.
    connect(create, &QPushButton::clicked, this, [this, school = *user->activeSchoolId] {
        async::run(
            [self = QPointer<ScholarshipsPage>(this), school]() -> QCoro::Task<> {
                if (!self)
                    co_return;
                auto opening = openSchoolScholarshipSheet(self, school);
                co_await opening;
            },
            u"school scholarship"_s);
    });
    foot->addWidget(create);
    m_layout->addLayout(foot);
}

} // namespace quillora::scholarships
