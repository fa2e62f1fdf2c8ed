/*
 * Builds the home screen around one stack of section pages and keeps it in step with the sign-in
 * state, language, unread count, theme and window size. Changes are stored in members and lead to
 * rebuild, which derives a fresh snapshot, replaces the frame when its key differs, and then
 * refreshes the page and the navigation. The navigation answers through goTo, selectPosition,
 * openTab or openProfile, which change the current section and rebuild again. The stack moves from
 * frame to frame, so a new window shape keeps the open page.
 */
#include "features/home/presentation/home_shell.h"
#include "features/home/presentation/banner_deck.h"

#include "core/adaptive/adaptive_screen.h"
#include "core/adaptive/window_size_watch.h"
#include "core/async/clock.h"
#include "core/async/run.h"
#include "core/localization/language_providers.h"
#include "core/session/backend_client.h"
#include "core/session/backend_client_provider.h"
#include "core/state/watch.h"
#include "core/theme/quillora_theme.h"
#include "core/widgets/app_error_view.h"
#include "core/widgets/app_loading.h"
#include "core/widgets/app_sheet.h"
#include "core/widgets/kit.h"
#include "core/widgets/leave_guard.h"
#include "core/widgets/snack_bar.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/home/data/shell_preferences.h"
#include "features/home/domain/role_sections.h"
#include "features/home/presentation/app_bottom_nav.h"
#include "features/home/presentation/desktop_frame.h"
#include "features/home/presentation/mobile_shell.h"
#include "features/home/presentation/nav_drawer.h"
#include "features/home/presentation/operator_frame.h"
#include "features/home/presentation/section_grid.h"
#include "features/home/presentation/section_pages.h"
#include "features/home/presentation/shell_notices.h"
#include "features/home/presentation/side_nav.h"
#include "features/home/presentation/top_bar.h"
#include "features/home/presentation/verification_frame.h"
#include "features/school/data/school_repository.h"
#include "features/sync_status/presentation/connection_banner.h"
#include "features/sync_status/presentation/sync_failure_banner.h"
#include "features/updates/presentation/update_banner.h"
#include "l10n/catalogues.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quillora::home {

namespace {

Q_LOGGING_CATEGORY(homeLog, "quillora.home")

using namespace std::chrono_literals;

// Without a client the task ends at once. The reply is dropped, and an exception goes on to the
// caller, which swallows it in the shell's constructor.
QCoro::Task<> callRecordActivity(std::shared_ptr<session::BackendClient> client)
{
    if (!client)
        co_return;
    const session::TableQuery call = client->rpc(u"record_activity"_s);
    co_await call.execute();
}

// The one place that holds the source, shared by setUnreadTotalSource and
// shellUnreadTotalProvider. As a local static it is made on first use, so it does not depend on
// the order in which other files' globals are set up.
std::function<int(state::Ref&)>& unreadSource()
{
    static std::function<int(state::Ref&)> source;
    return source;
}

NavItem sectionItem(AppSection section, const l10n::AppLocalizations& texts)
{
    return {sectionIcon(section), localizedLabel(section, texts), sectionSelectedIcon(section)};
}

NavItem platformItem(PlatformSection section)
{
    return {platformIcon(section), platformLabel(section), platformSelectedIcon(section)};
}

// The element keys that tell pages of the same kind apart (the four tabs of the academia page).
QString pageKeyOf(AppSection section)
{
    switch (section) {
    case AppSection::staff:
        return u"staff-all"_s;
    case AppSection::academiaClass:
        return u"ac-classes"_s;
    case AppSection::academiaDepartment:
        return u"ac-department"_s;
    case AppSection::academiaSubclass:
        return u"ac-subclass"_s;
    case AppSection::academiaSubjects:
        return u"ac-subjects"_s;
    default:
        return {};
    }
}

// A page that throws while it is built shows the crash screen in its place and is reported, instead of the
// error leaving the slot that rebuilt the shell.
std::unique_ptr<QWidget> builtOrCrashScreen(const std::function<std::unique_ptr<QWidget>()>& build)
{
    try {
        return build();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        async::reportError(error, u"section page"_s);
        return std::make_unique<widgets::AppCrashScreen>(async::describeException(error));
    }
}

} // namespace

// The value is a function, so reading the provider sends nothing; the call starts when the shell
// runs the function. A failed client lookup leaves the pointer null, and the function then yields
// a task that does nothing.
const state::Provider<std::function<QCoro::Task<>()>> recordActivityProvider
    = state::provider<std::function<QCoro::Task<>()>>(
        [](state::Ref& ref) -> std::function<QCoro::Task<>()> {
            std::shared_ptr<session::BackendClient> client;
            try {
                client = ref.read(session::backendClientProvider);
            } catch (...) {
                // Without a backend client there is nothing to record.
            }
            return [client] { return callRecordActivity(client); };
        },
        state::keepAlive);

// The source is handed this provider's own ref. With no source set the total is 0, which shows no
// badge.
const state::Provider<int> shellUnreadTotalProvider = state::provider<int>([](state::Ref& ref) {
    const auto& source = unreadSource();
    return source ? source(ref) : 0;
});

// Only stores the function and notifies nobody, so it belongs before the first read of
// shellUnreadTotalProvider.
void setUnreadTotalSource(std::function<int(state::Ref&)> source)
{
    unreadSource() = std::move(source);
}

// A snapshot for one pass of rebuild or one click. `user` is borrowed from m_auth, so a Derived
// must not be kept past a change of the sign-in state. `selected` is a position in `items`, or -1
// when nothing there is selected.
struct HomeShell::Derived {
    const auth::Authenticated* user = nullptr;
    QStringList roles;
    bool isOperator = false;
    QString platformRole;
    QList<AppSection> allowed;
    QList<AppSection> ordered;
    AppSection shown = AppSection::dashboard;
    QList<NavItem> items;
    int selected = -1;
    bool mobile = false;
    int width = 0;
};

HomeShell::HomeShell(QWidget* parent)
    : QWidget(parent)
    , m_exit([] { QCoreApplication::quit(); })
    , m_layout(new QVBoxLayout(this))
    , m_snack(new widgets::SnackBar(this))
    , m_stack(new QStackedWidget(this))
{
    setObjectName(u"home_shell"_s);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_stack->setObjectName(u"section_stack"_s);
    m_stack->hide();
    // Set before the watches below, whose callbacks rebuild: rebuild does nothing while there are
    // no texts.
    m_texts = l10n::l10nFor();
    m_windowSize = window()->size();

    state::ProviderScope& scope = state::scopeFor(this);
    state::watch(this, l10n::uiLocaleProvider, [this](const QLocale& locale) {
        m_texts = std::shared_ptr<const l10n::AppLocalizations>(l10n::lookupAppLocalizations(locale));
        rebuild();
    });
    state::watch(this, shellUnreadTotalProvider, [this](const int& unread) {
        m_unread = unread;
        rebuild();
    });
    state::watch(this, auth::authControllerProvider, [this](const auth::QuilloraAuthState& state) { onAuth(state); });
    // An empty request changes nothing. A request goes to setCollapsed and not to toggleSidebar,
    // so it is not written to the preference store.
    m_foldRequests = scope.listen(sidebarFoldRequest, [this](const std::optional<bool>& fold) {
        if (fold)
            setCollapsed(*fold);
    });
    new adaptive::WindowSizeWatch(this, [this](QSize size) { onWindowSize(size); });
    loadPreference();

    // Once per shell: the user's activity, without waiting and without a word when it fails.
    std::function<QCoro::Task<>()> record;
    // A failed read leaves `record` empty, and the activity call is then skipped.
    try {
        record = scope.read(recordActivityProvider);
    } catch (...) {
    }
    if (record)
        async::run(
            [record]() -> QCoro::Task<> {
                try {
                    QCoro::Task<> call = record();
                    co_await std::move(call);
                } catch (...) {
                }
            },
            u"record activity"_s);
}

HomeShell::~HomeShell() = default;

std::shared_ptr<ShellPreferenceStore> HomeShell::preferenceStore() const
{
    try {
        return state::scopeFor(this).read(shellPreferenceStoreProvider);
    } catch (...) {
        return nullptr; // no store: the width rule stays in force
    }
}

// Reads the stored fold state in the background; the shell is built meanwhile with the width rule.
// The QPointer covers a shell that is gone before the answer comes. The value goes through
// setCollapsed, so it is not written back to the store it came from.
void HomeShell::loadPreference()
{
    const std::shared_ptr<ShellPreferenceStore> store = preferenceStore();
    if (!store)
        return;
    async::run(
        [self = QPointer<HomeShell>(this), store]() -> QCoro::Task<> {
            std::optional<bool> stored;
            try {
                QCoro::Task<std::optional<bool>> read = store->readSidebarCollapsed();
                stored = co_await std::move(read);
            } catch (...) {
                co_return;
            }
            if (self && stored)
                self->setCollapsed(*stored);
        },
        u"sidebar preference"_s);
}

void HomeShell::onAuth(const auth::QuilloraAuthState& state)
{
    m_auth = state;
    const auth::Authenticated* user = state.authenticated();
    // Operators have no school to watch, which also keeps the verification gate from applying to
    // them.
    const std::optional<QString> school = user && !user->platformRole ? user->activeSchoolId : std::optional<QString>();
    watchSchool(school);
    rebuild();
}

void HomeShell::watchSchool(const std::optional<QString>& schoolId)
{
    // The same school with a live watch needs nothing. If setting up the watch failed before,
    // m_schoolWatch is still null and the next sign-in change tries again.
    if (schoolId == m_schoolId && (m_schoolWatch || !schoolId))
        return;
    m_schoolId = schoolId;
    delete m_schoolWatch;
    // Cleared with the old watch, so that the former school's answer cannot decide the gate for
    // the new one.
    m_school = {};
    if (!schoolId)
        return;
    try {
        m_schoolWatch = state::watch(this, school::schoolProvider(*schoolId),
            [this](const state::AsyncValue<std::optional<school::SchoolView>>& value) {
                // The gate is asked before and after the new value is stored, and only a flip
                // rebuilds. Other changes to the school record leave the frame as it is.
                const bool gated = gateApplies();
                m_school = value;
                if (gateApplies() != gated)
                    rebuild();
            });
    } catch (...) {
        // No school record to be had: the gate does not apply.
    }
}

void HomeShell::onWindowSize(QSize size)
{
    // The frames change only at the widths and shapes that matter to them.
    const auto layoutClass = [this](QSize of) {
        const int width = of.width();
        return QList<bool> {adaptive::AdaptiveScreen::isMobile(this), width >= 600, width >= 840, width >= 1200};
    };
    const bool same = m_frameWidget && layoutClass(size) == layoutClass(m_windowSize);
    // Stored even when no rebuild follows, because derive takes the width from here. Going from
    // 1000 to 1100 px crosses none of the limits and only stores the size; going from 1190 to 1210
    // crosses 1200 and rebuilds.
    m_windowSize = size;
    if (!same)
        rebuild();
}

// True only for a school that has loaded without error, exists and is not verified. While the
// record loads, after an error and for a missing record the answer is false, so the normal frames
// are shown.
bool HomeShell::gateApplies() const
{
    const std::optional<school::SchoolView>* school = m_school.valueOrNull();
    return m_schoolId && !m_school.hasError() && school && school->has_value() && !(*school)->isVerified();
}

// Changes the fold state for this shell only. An empty value hands the choice back to the width
// rule in sideNavInputs.
void HomeShell::setCollapsed(std::optional<bool> collapsed)
{
    m_collapsed = collapsed;
    rebuild();
}

// The user's own choice: applied at once, then written in the background. A failed write is
// swallowed, so the choice still holds in this shell. The task captures the store and the value
// but not the shell, which may go before the write ends.
void HomeShell::toggleSidebar(bool collapsed)
{
    setCollapsed(collapsed);
    const std::shared_ptr<ShellPreferenceStore> store = preferenceStore();
    if (!store)
        return;
    async::run(
        [store, collapsed]() -> QCoro::Task<> {
            try {
                QCoro::Task<> write = store->writeSidebarCollapsed(collapsed);
                co_await std::move(write);
            } catch (...) {
            }
        },
        u"sidebar preference"_s);
}

AppSection HomeShell::shownSection() const
{
    return derive().shown;
}

// Computes the snapshot anew from the members on each call and changes none of them, so callers
// get the state of that moment. Without a signed-in user it returns early with the defaults, and
// frameOf turns that into the loading frame.
HomeShell::Derived HomeShell::derive() const
{
    Derived d;
    d.width = m_windowSize.width();
    d.mobile = adaptive::AdaptiveScreen::isMobile(this);
    d.user = m_auth ? m_auth->authenticated() : nullptr;
    if (!d.user)
        return d;
    d.roles = auth::activeRolesOf(*m_auth);
    d.isOperator = d.user->platformRole.has_value();
    d.platformRole = d.user->platformRole.value_or(QString());
    d.allowed = allowedSections(d.roles, d.user->accountKind);
    d.ordered = orderedSections(d.roles, d.user->accountKind);
    // A section the roles do not allow is shown as the dashboard, but m_current keeps it, so it
    // comes back if the roles allow it again.
    d.shown = d.allowed.contains(m_current) ? m_current : AppSection::dashboard;
    if (d.isOperator) {
        for (PlatformSection section : allPlatformSections())
            d.items.append(platformItem(section));
        // `items` is filled in the order of allPlatformSections, so a position in one is a
        // position in the other; selectPosition relies on this.
        d.selected = int(allPlatformSections().indexOf(m_platformSection));
    } else {
        for (AppSection section : d.allowed)
            d.items.append(sectionItem(section, *m_texts));
        d.selected = int(d.allowed.indexOf(d.shown));
    }
    return d;
}

// Moves to a section and remembers the one left for handleBack. The history grows only after the
// shown page has agreed to be left.
void HomeShell::goTo(AppSection section)
{
    if (section == m_current)
        return;
    leaveShownPage(m_stack, [this, section] {
        // Asked again because the agreement may come later: if two requests for the same section
        // are both waiting, the second finds it current and adds no second history entry.
        if (section == m_current)
            return;
        m_history.append(m_current);
        m_current = section;
        rebuild();
    });
}

// Runs `leave` once the page agrees, and only if the shell still exists by then. That check is why
// the callers' functions can capture a plain `this`.
void HomeShell::leaveShownPage(QWidget* shown, std::function<void()> leave)
{
    widgets::leaveWhenAgreed(shown, [self = QPointer<HomeShell>(this), leave = std::move(leave)] {
        if (self)
            leave();
    });
}

// Takes a position in the item list of derive, as sent by the side navigation and the drawer.
// Unlike goTo it adds nothing to the history. For operators a position outside the list keeps the
// section but still closes the profile.
void HomeShell::selectPosition(int position)
{
    const Derived d = derive();
    if (d.isOperator) {
        if (position >= 0 && position < allPlatformSections().size())
            m_platformSection = allPlatformSections().at(position);
        m_operatorProfile = false;
        rebuild();
        return;
    }
    // The position may stem from a list that has since become shorter. Rebuilding hands the
    // navigation its items and true selection again.
    if (position < 0 || position >= d.allowed.size()) {
        rebuild();
        return;
    }
    const AppSection next = d.allowed.at(position);
    // No page is left here, so nothing is asked. Storing `next` matters when m_current is a
    // section no longer allowed and the dashboard stands in for it: picking the dashboard then
    // makes it the current section.
    if (next == d.shown) {
        m_current = next;
        rebuild();
        return;
    }
    leaveShownPage(m_stack, [this, next] {
        m_current = next;
        rebuild();
    });
}

// Undoes one step and returns true, or returns false when the app may close. The order is pushed
// pages first, then the operator's profile, then the section history, and last the double press.
// The loading and verification frames have no steps to undo.
bool HomeShell::handleBack()
{
    if (m_frame == Frame::loading || m_frame == Frame::verification)
        return false;
    // The section's own page lies at the bottom of the stack, and anything above it was added
    // through context.push.
    if (m_stack->count() > 1) {
        QWidget* top = m_stack->widget(m_stack->count() - 1);
        leaveShownPage(top, [this, top = QPointer<QWidget>(top)] {
            // While the page was being asked, ensurePage may have emptied the stack or the page
            // may have been deleted; then there is nothing left to remove.
            if (!top || m_stack->indexOf(top) < 0)
                return;
            m_stack->removeWidget(top);
            top->deleteLater();
        });
        // The press counts as used even if the page refuses to be left, so it cannot close the
        // app.
        return true;
    }
    if (m_operatorProfile) {
        m_operatorProfile = false;
        rebuild();
        return true;
    }
    if (!m_history.isEmpty()) {
        leaveShownPage(m_stack, [this] {
            // Several back steps may wait for an answer at once, and an earlier one may have taken
            // the last entry.
            if (m_history.isEmpty())
                return;
            m_current = m_history.takeLast();
            rebuild();
        });
        return true;
    }
    const QDateTime now = async::clock().now();
    // A second press within 2000 ms lets the app close; at 2001 ms it counts as a first press and
    // shows the message again.
    if (m_lastBack && m_lastBack->msecsTo(now) <= 2000)
        return false;
    m_lastBack = now;
    m_snack->showMessage(m_texts->homeBackAgainToExit(), 2s);
    return true;
}

void HomeShell::requestBack()
{
    if (!handleBack() && m_exit)
        m_exit();
}

bool HomeShell::event(QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Alt must be the only modifier: Ctrl+Alt+Left is passed on to QWidget.
        if (key->key() == Qt::Key_Back || (key->key() == Qt::Key_Left && key->modifiers() == Qt::AltModifier)) {
            requestBack();
            return true;
        }
    }
    return QWidget::event(event);
}

void HomeShell::changeEvent(QEvent* event)
{
    // Colours set on labels follow a new theme through a rebuild, once the theme is in place.
    if (event->type() == QEvent::PaletteChange && !m_themeRebuildQueued) {
        // One theme change can bring several palette events; the flag folds them into one rebuild.
        // With the shell as the timer's context, nothing runs once the shell is gone.
        m_themeRebuildQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_themeRebuildQueued = false;
            m_frameKey.clear(); // the frame is made again in the new colours
            rebuild();
        });
    }
    QWidget::changeEvent(event);
}

void HomeShell::showEvent(QShowEvent* event)
{
    // rebuild shows a new frame only if the shell is visible, so a frame built before that is
    // shown here.
    if (m_frameWidget)
        m_frameWidget->show();
    QWidget::showEvent(event);
}

void HomeShell::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::BackButton) {
        requestBack();
        return;
    }
    QWidget::mousePressEvent(event);
}

AppBottomNav* HomeShell::bottomNav() const
{
    return m_bottom;
}

// The page on view: the pushed page if there is one, else the section's, and null while the stack
// is empty.
QWidget* HomeShell::page() const
{
    return m_stack->currentWidget();
}

void HomeShell::clearFrame()
{
    if (m_frameWidget) {
        // The section stack outlives the frame that showed it.
        m_stack->hide();
        m_stack->setParent(this);
        m_layout->removeWidget(m_frameWidget);
        m_frameWidget->hide();
        // Deleted later and not at once, because a rebuild can start inside a signal of the
        // frame's own navigation, which must still return.
        m_frameWidget->deleteLater();
    }
    m_frameWidget = nullptr;
    m_frameKey.clear();
    // These point into the frame, which is about to go. They are cleared at once because refresh
    // tells the shape of the frame by which of them are set.
    m_topBar = nullptr;
    m_sideNav = nullptr;
    m_bottom = nullptr;
    m_drawer = nullptr;
    m_mobile = nullptr;
    m_operatorFrame = nullptr;
}

// The order matters: no user comes before all else, and the gate comes before the window's shape,
// so an unverified school is held back on phones and desktops alike. From 840 px on the desktop
// frame is wide; at 839 it is narrow.
HomeShell::Frame HomeShell::frameOf(const Derived& d) const
{
    if (!d.user)
        return Frame::loading;
    if (!d.isOperator && gateApplies())
        return Frame::verification;
    if (d.mobile)
        return Frame::mobile;
    return d.width >= 840 ? Frame::wide : Frame::narrow;
}

QString HomeShell::frameKey(const Derived& d) const
{
    // Everything a frame shows that it is not handed again on each change: its shape, the language, the
    // user and their schools, and the window's width band.
    QStringList parts {QString::number(int(frameOf(d))), m_texts->localeName(), QString::number(d.width >= 1200)};
    if (d.user) {
        parts << d.user->userId << d.user->email << d.user->accountKind.value_or(u"-"_s)
              << d.user->activeSchoolId.value_or(u"-"_s) << d.platformRole;
        for (const auth::SchoolMembership& membership : d.user->memberships)
            parts << membership.schoolId << membership.name << membership.schoolCode << membership.roles.join(u',');
    }
    // The separator keeps neighbouring parts apart: without it "ab" and "c" would give the same
    // key as "a" and "bc".
    return parts.join(QChar(0x1f));
}

// The single path from state to screen, cheap enough for each change because an equal key keeps
// the frame and only refresh runs. An empty m_frameKey, as changeEvent leaves it, forces a new
// frame.
void HomeShell::rebuild()
{
    if (!m_texts)
        return;
    const Derived d = derive();
    std::optional<int> scrolled;
    if (const QString key = frameKey(d); !m_frameWidget || key != m_frameKey) {
        // A new frame (another language, another width band) keeps the side navigation where it was scrolled.
        if (m_sideNav)
            scrolled = m_sideNav->scrollPosition();
        clearFrame();
        build(d);
        // Stored after clearFrame, which empties it.
        m_frameKey = key;
        m_layout->addWidget(m_frameWidget);
        m_frameWidget->setVisible(isVisible());
    }
    refresh(d);
    // Done after refresh, since only then does the new navigation have the rows it is to scroll.
    if (scrolled && m_sideNav)
        m_sideNav->setScrollPosition(*scrolled);
    tellFrame();
    // A new frame is a later child of the shell and would lie over the snack bar.
    m_snack->raise();
}

// Makes the frame for the snapshot and sets m_frame. It expects clearFrame to have run, because
// each builder sets only the pointers its own frame has. Selection, items and titles are mostly
// left to refresh.
void HomeShell::build(const Derived& d)
{
    m_frame = frameOf(d);
    switch (m_frame) {
    case Frame::loading:
        m_frameWidget = new widgets::AppLoading(48, this);
        return;
    case Frame::verification:
        m_frameWidget = buildVerificationFrame(*d.user);
        return;
    case Frame::mobile:
        m_frameWidget = d.isOperator ? buildPlatformMobileFrame() : buildMobileFrame(d);
        return;
    case Frame::narrow:
    case Frame::wide:
        m_frameWidget = buildDesktopFrame(d, m_frame == Frame::wide);
        return;
    }
}

// Brings the page and the navigation up to date inside the present frame. The pointers tell the
// shape: m_mobile, then m_operatorFrame, then m_sideNav, and with none of them set it is the
// narrow frame with its bottom bar and drawer.
void HomeShell::refresh(const Derived& d)
{
    if (m_frame == Frame::loading || m_frame == Frame::verification)
        return;
    ensurePage(d);
    if (m_mobile) {
        m_mobile->setCurrent(d.shown, m_unread);
    } else if (m_operatorFrame) {
        m_operatorFrame->setTitle(m_operatorProfile ? m_texts->navProfile() : platformLabel(m_platformSection));
        m_bottom->setInputs(bottomNavInputs(d));
    } else if (m_sideNav) {
        m_sideNav->setInputs(sideNavInputs(d));
    } else {
        m_bottom->setInputs(bottomNavInputs(d));
        m_drawer->setItems(d.items, d.selected);
    }
}

void HomeShell::tellFrame()
{
    // Indexed by the value of Frame, so the names must stay in the order of its enumerators.
    static const char* const names[] = {"loading", "verification", "mobile", "narrow", "wide"};
    QString told = u"Home shell: "_s + QLatin1String(names[int(m_frame)]) + u" frame"_s;
    if (m_frame == Frame::mobile || m_frame == Frame::narrow || m_frame == Frame::wide) {
        const Derived d = derive();
        QStringList sections;
        for (AppSection section : d.ordered)
            sections << identifier(section);
        if (!d.isOperator)
            told += u", sections "_s + sections.join(u", "_s);
    }
    // exchange stores the new text and returns the old one, so equal states in a row are logged
    // once although rebuild calls this on each pass.
    if (told != std::exchange(m_toldFrame, told))
        qCInfo(homeLog).noquote() << told;
}

QWidget* HomeShell::buildVerificationFrame(const auth::Authenticated& user)
{
    // The section pages go, pushed ones too. With the key and the stack empty, ensurePage makes a
    // fresh page once the gate is lifted.
    m_pageKey.clear();
    while (m_stack->count() > 0) {
        QWidget* page = m_stack->widget(0);
        m_stack->removeWidget(page);
        page->deleteLater();
    }
    TopBarInputs bar;
    bar.user = user;
    bar.windowWidth = m_windowSize.width();
    const QStringList roles = auth::activeRolesOf(*m_auth);
    QWidget* page = nullptr;
    // These two roles get the verification page; the others only get a notice that the school is
    // waiting.
    if (roles.contains(u"principal"_s) || roles.contains(u"proprietor"_s)) {
        SectionPageContext context;
        context.activeSchoolId = user.activeSchoolId;
        const SectionPageFactory verification = shellPartFactory(ShellPart::verificationPage);
        std::unique_ptr<QWidget> made
            = verification ? builtOrCrashScreen([&]() { return verification(context); }) : nullptr;
        // With no factory, or one that returns null, an empty widget stands in, because the frame
        // needs a page.
        page = made ? made.release() : new QWidget;
        if (page->objectName().isEmpty())
            page->setObjectName(u"verification_page"_s);
    } else {
        page = new AwaitingVerificationNotice(*m_texts);
    }
    auto* frame = new VerificationFrame(std::move(bar), m_texts, page, this);
    m_topBar = frame->topBar();
    return frame;
}

// Makes the page for the shown section, trying in turn the notice for a missing school, the
// section's factory, and a page with only the title. The context's functions hold the shell
// weakly, since a page may call them late.
std::unique_ptr<QWidget> HomeShell::makePage(const Derived& d)
{
    const AppSection section = d.shown;
    SectionPageContext context;
    context.navigate = [self = QPointer<HomeShell>(this)](AppSection next) {
        if (self)
            self->goTo(next);
    };
    context.activeSchoolId = d.user->activeSchoolId;
    if (d.user->memberships.size() > 1) {
        // Copied, because the switcher is made when the page asks for it, and by then the snapshot
        // and its borrowed user may be gone.
        const auth::Authenticated user = *d.user;
        const auto texts = m_texts;
        context.schoolSwitcher = [user, texts] { return std::make_unique<SchoolSwitcher>(user, *texts); };
    }
    context.push = [self = QPointer<HomeShell>(this)](std::unique_ptr<QWidget> page) {
        if (!self || !page)
            return;
        // The stack becomes the parent and so the owner here; release on the next line then gives
        // up the pointer's claim.
        self->m_stack->addWidget(page.get());
        self->m_stack->setCurrentWidget(page.release());
    };
    if (section == AppSection::schoolProfile && !d.user->activeSchoolId) {
        auto page = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(page.get());
        auto* label = widgets::makeLabel(m_texts->commonNoActiveSchool(), theme::TextStyle::bodyMedium, page.get());
        label->setObjectName(u"no_active_school"_s);
        column->addWidget(label, 0, Qt::AlignCenter);
        return page;
    }
    if (const SectionPageFactory factory = sectionPageFactory(section))
        if (std::unique_ptr<QWidget> page = factory(context)) {
            if (const QString key = pageKeyOf(section); !key.isEmpty())
                page->setObjectName(key);
            return page;
        }
    // The section's name, in each new language too.
    return makeTitlePage(widgets::ShownText([section] { return localizedLabel(section, widgets::uiTexts()); }));
}

// The operator's counterpart of makePage. The profile comes first, because m_operatorProfile lies
// over the platform section without changing it.
std::unique_ptr<QWidget> HomeShell::makePlatformPage(const Derived& d)
{
    if (m_operatorProfile) {
        SectionPageContext context;
        if (const SectionPageFactory profile = sectionPageFactory(AppSection::profile))
            if (std::unique_ptr<QWidget> page = profile(context))
                return page;
        return makeTitlePage(&widgets::UiTexts::navProfile);
    }
    PlatformPageContext context;
    context.platformRole = d.platformRole;
    context.superAdmin = d.platformRole == u"super_admin";
    context.open = [self = QPointer<HomeShell>(this)](PlatformSection section) {
        if (!self)
            return;
        // The rebuild replaces the page that made this call; ensurePage deletes it later, so the
        // call can still return into it.
        self->m_platformSection = section;
        self->rebuild();
    };
    if (const PlatformPageFactory factory = platformPageFactory(m_platformSection))
        if (std::unique_ptr<QWidget> page = factory(context))
            return page;
    return makeTitlePage(platformLabel(m_platformSection));
}

void HomeShell::ensurePage(const Derived& d)
{
    // A page stays while its section and school do; in another language it redraws its texts in place (the
    // kit's setUiTexts), keeping what was typed, scrolled and opened in it.
    QString key;
    if (d.isOperator)
        key = u"platform:"_s + (m_operatorProfile ? u"profile"_s : QString::number(int(m_platformSection)));
    else
        key = identifier(d.shown) + u'|' + d.user->activeSchoolId.value_or(QString());
    // The count matters too: an empty stack needs a page whatever the key says.
    if (key == m_pageKey && m_stack->count() > 0)
        return;
    // Takes out the section's page and those pushed over it, since they belong to the old section
    // or school.
    while (m_stack->count() > 0) {
        QWidget* page = m_stack->widget(0);
        m_stack->removeWidget(page);
        page->deleteLater();
    }
    std::unique_ptr<QWidget> page
        = builtOrCrashScreen([&]() { return d.isOperator ? makePlatformPage(d) : makePage(d); });
    m_stack->addWidget(page.release());
    // Only the part before the bar is compared, so another school in the same section logs
    // nothing. m_pageKey must still hold the old key here.
    if (!d.isOperator && key.section(u'|', 0, 0) != m_pageKey.section(u'|', 0, 0))
        qCInfo(homeLog).noquote() << u"Home shell: section "_s + identifier(d.shown);
    m_pageKey = key;
}

// The banners have no parent yet; the caller must place them in a frame, whose layout then takes
// them over.
QList<QWidget*> HomeShell::syncBanners()
{
    return {new sync_status::ConnectionBanner, new sync_status::SyncFailureBanner};
}

QList<QWidget*> HomeShell::desktopBanners()
{
    QList<QWidget*> banners = syncBanners();
    banners.append(new updates::UpdateBanner);
    return banners;
}

// Moves the section stack into a new deck, which also shows it again after clearFrame has hidden
// it.
QWidget* HomeShell::contentColumn(QList<QWidget*> banners)
{
    return new BannerDeck(banners, m_stack);
}

// For operators the profile is a flag beside m_platformSection, so closing it returns to the
// section that was open.
void HomeShell::openProfile()
{
    if (derive().isOperator) {
        m_operatorProfile = true;
        rebuild();
    } else {
        goTo(AppSection::profile);
    }
}

// Turns a tab number of the bottom bar into a section. It builds the same lists as
// bottomNavInputs, and the two must agree or a tab would open its neighbour. Numbers outside the
// list do nothing.
void HomeShell::openTab(int tab)
{
    const Derived d = derive();
    if (d.isOperator) {
        const QList<PlatformSection> tabs = platformTabsFor(d.platformRole);
        if (tab < 0 || tab >= tabs.size())
            return;
        m_platformSection = tabs.at(tab);
        m_operatorProfile = false;
        rebuild();
        return;
    }
    const QList<AppSection> bar = mobileBarSections(d.ordered);
    if (tab >= 0 && tab < bar.size())
        goTo(bar.at(tab));
}

SideNavInputs HomeShell::sideNavInputs(const Derived& d) const
{
    SideNavInputs inputs;
    inputs.items = d.items;
    inputs.selectedIndex = d.selected;
    // A choice made by the user or the store wins. Without one, the side navigation is folded at
    // 1199 px and open at 1200.
    inputs.collapsed = m_collapsed.value_or(d.width < 1200);
    inputs.foldGroupLabel = m_texts->navGroupAcademia();
    inputs.foldGroupIcon = u"insights"_s;
    inputs.collapseText = m_texts->navCollapse();
    inputs.expandText = m_texts->navExpand();
    if (d.isOperator) {
        // Operators get one plain row per item, without headings, fold group or unread count.
        for (int i = 0; i < d.items.size(); ++i)
            inputs.rows.append(SideNavRow {std::nullopt, i});
        return inputs;
    }
    // Rows refer to items by position, and `items` follows `allowed`, so each section is turned
    // into its place in that list.
    for (const SidebarRow& row : sidebarRows(d.allowed, *m_texts))
        inputs.rows.append(row.heading ? SideNavRow {row.heading, std::nullopt}
                                       : SideNavRow {std::nullopt, int(d.allowed.indexOf(*row.section))});
    for (int i = 0; i < d.allowed.size(); ++i)
        if (isAcademiaSection(d.allowed.at(i)))
            inputs.foldGroup.append(i);
    // This is -1 when the user has no Messages section.
    inputs.messagesIndex = int(d.allowed.indexOf(AppSection::messages));
    inputs.unreadCount = m_unread;
    return inputs;
}

BottomNavInputs HomeShell::bottomNavInputs(const Derived& d) const
{
    BottomNavInputs bottom;
    bottom.menuLabel = m_texts->commonMenu();
    bottom.messagesLabel = m_texts->navMessages();
    bottom.profileLabel = m_texts->navProfile();
    if (d.isOperator) {
        const QList<PlatformSection> tabs = platformTabsFor(d.platformRole);
        for (PlatformSection tab : tabs)
            bottom.tabs.append(platformItem(tab));
        const qsizetype at = tabs.indexOf(m_platformSection);
        // Menu is slot 0, so tab 0 is slot 1, and with no Messages slot the profile follows the
        // tabs: with three tabs it is slot 4. A section that has no tab of its own selects Menu,
        // where it can be found.
        bottom.selectedSlot = m_operatorProfile ? int(tabs.size()) + 1 : at >= 0 ? int(at) + 1 : 0;
        bottom.withMessages = false;
        return bottom;
    }
    const QList<AppSection> barSections = mobileBarSections(d.ordered);
    for (AppSection section : barSections)
        bottom.tabs.append(sectionItem(section, *m_texts));
    bottom.selectedSlot = bandSelection(d.shown, barSections);
    bottom.unreadCount = m_unread;
    return bottom;
}

// Builds the narrow or wide frame and connects its navigation. Only pointers, flags and
// connections are set here; the items and the selection follow from refresh.
QWidget* HomeShell::buildDesktopFrame(const Derived& d, bool wide)
{
    TopBarInputs bar;
    bar.user = *d.user;
    if (!d.isOperator)
        bar.navigate = [self = QPointer<HomeShell>(this)](AppSection section) {
            if (self)
                self->goTo(section);
        };
    bar.profileAction = [self = QPointer<HomeShell>(this)] {
        if (self)
            self->openProfile();
    };
    bar.operatorBar = d.isOperator;
    bar.windowWidth = d.width;
    auto* frame = new DesktopFrame(std::move(bar), m_texts, wide, contentColumn(desktopBanners()), this);
    m_topBar = frame->topBar();
    m_sideNav = frame->sideNav();
    m_bottom = frame->bottomNav();
    m_drawer = frame->drawer();
    if (m_sideNav) {
        // The open state is kept in the shell because the side navigation is replaced with its
        // frame; it is handed over before the signal is connected.
        m_sideNav->setOpenFlag(m_foldOpen);
        connect(m_sideNav, &SideNav::openFlagChanged, this, [this](bool open) { m_foldOpen = open; });
        connect(m_sideNav, &SideNav::sectionSelected, this, &HomeShell::selectPosition);
        connect(m_sideNav, &SideNav::toggleRequested, this, &HomeShell::toggleSidebar);
        return frame;
    }
    connect(m_drawer, &NavDrawer::itemSelected, this, [this](int position) {
        // The member may already be null when a frame on its way out still sends a signal. The
        // drawer is closed first because selecting may replace the frame.
        if (m_drawer)
            m_drawer->close();
        selectPosition(position);
    });
    connect(m_bottom, &AppBottomNav::menuClicked, this, [this] {
        if (m_drawer)
            m_drawer->open();
    });
    connect(m_bottom, &AppBottomNav::tabClicked, this, &HomeShell::openTab);
    connect(m_bottom, &AppBottomNav::profileClicked, this, &HomeShell::openProfile);
    connect(m_bottom, &AppBottomNav::messagesClicked, this, [this] { goTo(AppSection::messages); });
    return frame;
}

// Builds the phone frame. The sections are handed over only here, which is enough because a change
// of roles, school or language alters the frame key; the shown section and the unread count follow
// through setCurrent.
QWidget* HomeShell::buildMobileFrame(const Derived& d)
{
    QList<QWidget*> banners = syncBanners();
    // An account kind without a single membership marks a setup that was not completed.
    if (d.user->accountKind && d.user->memberships.isEmpty())
        banners.append(new SetupIncompleteBanner(*m_texts));
    banners.append(new updates::UpdateBanner);

    const auto go = [self = QPointer<HomeShell>(this)](AppSection section) {
        if (self)
            self->goTo(section);
    };
    SectionPageContext context;
    context.navigate = go;
    context.activeSchoolId = d.user->activeSchoolId;
    // Stays null when no factory is registered for the bell.
    QWidget* bell = nullptr;
    if (const SectionPageFactory factory = shellPartFactory(ShellPart::notificationBell))
        bell = factory(context).release();

    MobileShellInputs inputs;
    inputs.schoolId = d.user->activeSchoolId;
    inputs.sections = d.ordered;
    inputs.current = d.shown;
    inputs.onGoto = go;
    inputs.unreadCount = m_unread;
    inputs.texts = m_texts;
    auto* body = new QWidget;
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->addWidget(m_stack);
    // clearFrame hid the stack, and no BannerDeck shows it again in this frame.
    m_stack->show();
    m_mobile = new MobileShell(std::move(inputs), body, banners, bell, this);
    m_bottom = m_mobile->bottomNav();
    return m_mobile;
}

QWidget* HomeShell::buildPlatformMobileFrame()
{
    m_operatorFrame = new OperatorFrame(contentColumn(desktopBanners()), this);
    m_bottom = m_operatorFrame->bottomNav();
    // The role is read at the click, not when the frame is built. messagesClicked is left
    // unconnected because operators' bars have no Messages slot.
    connect(m_bottom, &AppBottomNav::menuClicked, this,
        [this] { async::run(openPlatformMenu(platformTabsFor(derive().platformRole)), u"operator menu"_s); });
    connect(m_bottom, &AppBottomNav::tabClicked, this, &HomeShell::openTab);
    connect(m_bottom, &AppBottomNav::profileClicked, this, &HomeShell::openProfile);
    return m_operatorFrame;
}

// Offers all platform sections in a sheet and waits for a choice. The result is a position in
// allPlatformSections, the order in which `items` is filled.
QCoro::Task<> HomeShell::openPlatformMenu(QList<PlatformSection> tabs)
{
    const QPointer<HomeShell> self(this);
    QList<NavItem> items;
    QList<int> quiet;
    for (PlatformSection section : allPlatformSections()) {
        // Collects the positions of the sections that already have a tab in the bottom bar.
        if (tabs.contains(section))
            quiet.append(int(items.size()));
        items.append(platformItem(section));
    }
    // With the profile open no section is marked, although m_platformSection still holds one.
    const int selected = m_operatorProfile ? -1 : int(allPlatformSections().indexOf(m_platformSection));
    const auto content
        = [items, selected, quiet](widgets::AppSheet&) -> QWidget* { return new SectionGrid(items, selected, quiet); };
    const std::optional<int> chosen = co_await widgets::showAppSheet<int>(this, m_texts->commonMenu(), content);
    // The shell may be gone when the sheet closes, so `self` is tested before any member is
    // touched. Closing the sheet without a choice changes nothing.
    if (!self || !chosen || *chosen < 0 || *chosen >= allPlatformSections().size())
        co_return;
    self->m_platformSection = allPlatformSections().at(*chosen);
    self->m_operatorProfile = false;
    self->rebuild();
}

} // namespace quillora::home
